#!/bin/bash
# Times each binary reader (READV, READH, READL, READC, GETC) of orvu-16M
# on a 64 MB file (2048 rows of 8192 float32 words) against a plain read of
# the same bytes into memory and against the same command in orvu-16M built
# from another commit, and the peak memory of READV in both.
#
#   bench/readers/run.sh [BUILD_DIR [COMMIT]]
#
# BUILD_DIR holds the orvu-16M to time (default build); READERS="READH
# READV" times only those. COMMIT (default
# 2c34d80) is built from this repository into $ORVU_BENCH_DIR/orvu-readers
# (default /tmp) with the same build type. A command's time is the CPU time
# (user + system) of a run that reads the file less that of a run that only
# starts and ends, each the median of PAIRS runs (default 7), the two
# executables in turns; the plain read is the CPU time of reading the file
# into a fresh buffer (bench/readers/plain_read.c), median as well.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
commit=${2:-2c34d80}
PAIRS=${PAIRS:-7}
work="${ORVU_BENCH_DIR:-/tmp}/orvu-readers"
mkdir -p "$work"
cd "$work"

# The other commit's orvu-16M, built once per commit.
base_src="$work/src-$commit"
base_build="$work/build-$commit"
if [ ! -x "$base_build/orvu-16M" ]; then
    rm -rf "$base_src"
    mkdir -p "$base_src"
    git -C "$src" archive "$commit" | tar -x -C "$base_src"
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$base_src" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE="${type:-RelWithDebInfo}" \
        "${launcher[@]}" >/dev/null
    cmake --build "$base_build" -j4 --target orvu-16M >/dev/null
fi
new="$build/orvu-16M"
old="$base_build/orvu-16M"

cc -O2 -o "$work/plain_read" "$here/plain_read.c"

mkdir -p data home
export HOME="$work/home"
if [ ! -s data/big.c ]; then
    python3 "$here/make_files.py" data
    (cd data && printf 'DIM 2\nREADH big.h\nWRITEC big.c\nEXIT\nn\n' | "$new" >/dev/null 2>&1)
fi
cd data

# The commands; "y" answers the question about running on into the 3D
# area (READH runs on without it).
declare -A script=(
    [READV]='READV big.fid\ny'
    [READH]='READH big.h'
    [READL]='READL big.l par.out\ny'
    [READC]='READC big.c\ny'
    [GETC]='JOIN big.c\nGETC 1 1 2048 8192\ny'
)
order=${READERS:-READV READH READL READC GETC}
printf 'DIM 2\nEXIT\nn\n' >start.in

# CPU seconds (user + system) of a whole run of exe on an input.
run_cpu() {
    local TIMEFORMAT='%3U %3S'
    rm -f par.out
    { time "$1" <"$2" >run.out 2>&1; } 2>&1 | awk '{print $1 + $2}'
    if grep -q 'Error' run.out; then
        echo "a run failed: see $PWD/run.out" >&2
        exit 1
    fi
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# A command's time: the median of its runs less the median of the runs
# that only start and end.
: >s.old; : >s.new
for _ in $(seq "$PAIRS"); do
    run_cpu "$old" start.in >>s.old
    run_cpu "$new" start.in >>s.new
done
so=$(median <s.old); sn=$(median <s.new)
printf "start-up and exit: %s %.3f s, now %.3f s\n" "$commit" "$so" "$sn"

printf "%-6s %9s %9s %9s %10s %10s\n" "" plain "$commit" now now/plain "now/$commit"
for name in $order; do
    printf "DIM 2\n${script[$name]}\nEXIT\nn\n" >cmd.in
    file=$(printf "${script[$name]}" | grep -v '^y$' | tail -1 | awk '{print $2}')
    [ "$name" = GETC ] && file=big.c
    : >t.plain; : >t.old; : >t.new
    for _ in $(seq "$PAIRS"); do
        "$work/plain_read" "$file" >>t.plain
        run_cpu "$old" cmd.in >>t.old
        run_cpu "$new" cmd.in >>t.new
    done
    p=$(median <t.plain)
    o=$(awk "BEGIN{print $(median <t.old) - $so}")
    n=$(awk "BEGIN{print $(median <t.new) - $sn}")
    printf "%-6s %8.3fs %8.3fs %8.3fs %10.2f %10.2f\n" "$name" "$p" "$o" "$n" \
        "$(awk "BEGIN{print $n / $p}")" "$(awk "BEGIN{print $n / $o}")"
done

# Peak resident memory of a whole run that reads the V file.
peak_kb() {
    printf 'DIM 2\nREADV big.fid\ny\nEXIT\nn\n' >peak.in
    /usr/bin/time -f %M -o peak.out "$1" <peak.in >/dev/null 2>&1
    cat peak.out
}
ko=$(peak_kb "$old"); kn=$(peak_kb "$new")
printf "READV peak memory: %s %.1f MB, now %.1f MB, ratio %.2f\n" "$commit" \
    "$(awk "BEGIN{print $ko / 1024}")" "$(awk "BEGIN{print $kn / 1024}")" "$(awk "BEGIN{print $kn / $ko}")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
