#!/usr/bin/env bash
# A long run of one fuzz target from the seed corpus, keeping what it
# finds: new inputs in build-fuzz/fuzz/campaign/corpus/TARGET (a second
# run goes on from them), findings (crash-*, timeout-*, oom-*) in
# build-fuzz/fuzz/campaign/work/TARGET, libFuzzer's output in
# build-fuzz/fuzz/campaign/TARGET.log. Run make fuzz first.
#   fuzz/campaign.sh TARGET SECONDS [RUNS]
# WORKERS=N shares the RUNS among N processes working on one corpus
# (each runs RUNS/N inputs; their outputs are fuzz-0.log ... in the work
# directory, and TARGET.log ends with the inputs run summed over them).
set -euo pipefail
t=$1
secs=$2
runs=${3:-1000000}
workers=${WORKERS:-1}
src=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$src/../build-fuzz/fuzz" && pwd)
camp=$build/campaign
mkdir -p "$camp/corpus/$t" "$camp/work/$t"
cd "$camp/work/$t"
opts=(-max_total_time="$secs" -timeout=10 -max_len=8192
      -dict="$src/dict/$t.dict" -print_final_stats=1 -artifact_prefix="$camp/work/$t/")
if [ "$workers" -le 1 ]; then
  "$build/fuzz_$t" -runs="$runs" "${opts[@]}" "$camp/corpus/$t" "$build/corpus/$t" \
    > "$camp/$t.log" 2>&1
else
  rm -f fuzz-*.log
  each=$(( (runs + workers - 1) / workers ))
  status=0
  "$build/fuzz_$t" -jobs="$workers" -workers="$workers" -runs="$each" "${opts[@]}" \
    "$camp/corpus/$t" "$build/corpus/$t" > "$camp/$t.log" 2>&1 || status=$?
  for f in fuzz-*.log; do echo "== $f"; tail -12 "$f"; done >> "$camp/$t.log"
  awk '/stat::number_of_executed_units/ { n += $2 } END { print "inputs run in all:", n }' \
    fuzz-*.log >> "$camp/$t.log"
  exit "$status"
fi
