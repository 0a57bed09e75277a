#!/usr/bin/env bash
# A long run of one fuzz target from the seed corpus, keeping what it
# finds: new inputs in build-fuzz/fuzz/campaign/corpus/TARGET (a second
# run goes on from them), findings (crash-*, timeout-*, oom-*) in
# build-fuzz/fuzz/campaign/work/TARGET, libFuzzer's output in
# build-fuzz/fuzz/campaign/TARGET.log. Run make fuzz first.
#   fuzz/campaign.sh TARGET SECONDS [RUNS]
set -euo pipefail
t=$1
secs=$2
runs=${3:-1000000}
src=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$src/../build-fuzz/fuzz" && pwd)
camp=$build/campaign
mkdir -p "$camp/corpus/$t" "$camp/work/$t"
cd "$camp/work/$t"
"$build/fuzz_$t" -runs="$runs" -max_total_time="$secs" -timeout=10 -max_len=8192 \
  -dict="$src/dict/$t.dict" -print_final_stats=1 -artifact_prefix="$camp/work/$t/" \
  "$camp/corpus/$t" "$build/corpus/$t" \
  > "$camp/$t.log" 2>&1
