#!/bin/bash
# Times the processing pipeline in the program against the same maths on
# FFTW, the 1D variant, a macro loop against bash, and the start-up cost of
# each executable. CPU times (user + system, from /usr/bin/time or the
# program's own clock), best of $REPS runs: on a shared machine other load
# adds wall time, CPU time much less.
#
#   bench/pipeline/run.sh [BUILD_DIR [BENCH_BUILD_DIR]]
#
# BUILD_DIR holds orvu, orvu-16M, orvu-1M and orvu-256K (default build);
# BENCH_BUILD_DIR holds bench/pipeline/pipeline_fftw (default build-bench).
# Files go to $ORVU_BENCH_DIR/orvu-pipeline (default /tmp).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
bbuild=$(cd "${2:-build-bench}" && pwd)
fftw="$bbuild/bench/pipeline/pipeline_fftw"
REPS=${REPS:-3}
work="${ORVU_BENCH_DIR:-/tmp}/orvu-pipeline"
rm -rf "$work"
mkdir -p "$work/home"
cd "$work"
export HOME="$work/home"

# CPU seconds (user + system) and peak resident KB of one run: prints "cpu kb".
run_time() {
    local input=$1; shift
    /usr/bin/time -f "%U %S %M" -o time.out "$@" <"$input" >run.out 2>&1
    awk '{printf "%.3f %d\n", $1 + $2, $3}' time.out
}

# Best (smallest) CPU time of REPS runs of a command line fed by $1.
best_cpu() {
    local input=$1; shift
    local best=""
    for _ in $(seq "$REPS"); do
        rm -f out.h out1d.h
        local t
        t=$(run_time "$input" "$@" | cut -d' ' -f1)
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    done
    echo "$best"
}

best_fftw() {
    local best=""
    for _ in $(seq "$REPS"); do
        local t
        t=$("$fftw" "$@" | awk '{print $2}')
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    done
    echo "$best"
}

# Both sides must have written a result of the same size.
same_size() {
    if [ ! -s "$1" ] || [ "$(stat -c %s "$1")" != "$(stat -c %s "$2")" ]; then
        echo "$1 missing or not the size of $2: see $work/run.out" >&2
        exit 1
    fi
}

echo "EXIT" >exit.in
printf 'n\n' >>exit.in

echo "== start-up and exit (CPU s, peak resident MB; best of $REPS)"
for exe in orvu-256K orvu-1M orvu orvu-16M; do
    cpu=$(best_cpu exit.in "$build/$exe")
    kb=$(run_time exit.in "$build/$exe" | cut -d' ' -f2)
    printf "%-10s %7.3f s %7.1f MB\n" "$exe" "$cpu" "$(awk "BEGIN{print $kb/1024}")"
done
start16=$(best_cpu exit.in "$build/orvu-16M")

cp "$here/pipeline2d.g" "$here/pipeline1d.g" "$here/loop.g" .
printf '@pipeline2d.g\nEXIT\nn\n' >p2d.in
printf '@pipeline1d.g\nEXIT\nn\n' >p1d.in
printf '@loop.g\nEXIT\nn\n' >loop.in

echo "== 2D pipeline, 5 passes, orvu-16M against C on FFTW (CPU s; orvu's start-up of $start16 s taken off)"
printf "%-8s %-11s %9s %9s %7s\n" words shape orvu fftw ratio
for shape in "1024 1024 1M" "2048 2048 4M" "4096 4096 16M"; do
    set -- $shape
    "$fftw" gen in.fid "$1" "$2"
    total=$(best_cpu p2d.in "$build/orvu-16M")
    ours=$(awk "BEGIN{printf \"%.3f\", $total - $start16}")
    theirs=$(best_fftw 2d in.fid outc.h 5)
    same_size out.h outc.h
    printf "%-8s %-11s %9s %9s %7.2f\n" "$3" "$1 x $2" "$ours" "$theirs" "$(awk "BEGIN{print $ours / $theirs}")"
done
rm -f in.fid

echo "== 1D pipeline, 65536 words, 1000 passes (CPU s)"
"$fftw" gen in1d.fid 1 65536
total=$(best_cpu p1d.in "$build/orvu-16M")
ours=$(awk "BEGIN{printf \"%.3f\", $total - $start16}")
theirs=$(best_fftw 1d in1d.fid outc1d.h 1000)
same_size out1d.h outc1d.h
printf "orvu-16M %s  fftw %s  ratio %.2f\n" "$ours" "$theirs" "$(awk "BEGIN{print $ours / $theirs}")"

echo "== FOR loop with one SET and one expression, 100000 passes (CPU us per pass)"
total=$(best_cpu loop.in "$build/orvu")
start4=$(best_cpu exit.in "$build/orvu")
ours=$(awk "BEGIN{printf \"%.2f\", ($total - $start4) * 10}")
cat >loop.sh <<'SH'
for ((i = 1; i <= 100000; i++)); do x=$((i * 2 + 1)); done
SH
echo "" >empty.in
bash_t=$(best_cpu empty.in bash loop.sh)
bash_us=$(awk "BEGIN{printf \"%.2f\", $bash_t * 10}")
printf "orvu %s us  bash %s us  ratio %.2f\n" "$ours" "$bash_us" "$(awk "BEGIN{print $ours / $bash_us}")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
