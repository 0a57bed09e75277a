#!/usr/bin/env bash
# Runs every fuzz target for a bounded number of inputs from the seed
# corpus (about a minute in all). New inputs go to a scratch directory,
# so the seeds stay as the program wrote them. Any finding fails the run;
# the input behind it is kept in BUILD_DIR/fuzz/findings/.
#   fuzz/smoke.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "${1:-build-fuzz}" && pwd)
runs=${2:-2000}
src=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
mkdir -p "$build/fuzz/findings"
trap 'rm -rf "$scratch"' EXIT
for t in h s t l v m cache colour peaks chems relax macro expr showpar swapcache; do
  mkdir -p "$scratch/$t"
  echo "fuzz-smoke: $t"
  (cd "$scratch" && "$build/fuzz/fuzz_$t" -runs="$runs" -max_total_time=8 -timeout=10 -rss_limit_mb=2048 \
     -max_len=8192 -dict="$src/dict/$t.dict" -print_final_stats=1 -artifact_prefix="$build/fuzz/findings/$t-" \
     "$scratch/$t" "$build/fuzz/corpus/$t" \
     > "$scratch/$t.log" 2>&1) || { cat "$scratch/$t.log"; echo "fuzz-smoke: $t FAILED"; exit 1; }
  grep -E '^stat::number_of_executed_units|^#[0-9]+ +DONE' "$scratch/$t.log" | tr '\n' ' '; echo
done
echo "fuzz-smoke: all targets ran clean"
