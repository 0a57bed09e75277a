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
# (default /tmp) with the same build type. Each figure is the CPU time
# (user + system) of a whole run, the two executables in turns, PAIRS times
# (default 7): the medians of each and the median of the ratios of the
# pairs. A run reads the file once (the command as a user starts it), or
# six times (the later reads land on a data set as large as the file, the
# reader's dearest case). The plain read is the CPU time of reading the
# file into a fresh buffer (bench/readers/plain_read.c), median as well.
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
# area (READH runs on without it, and a second read has no question).
declare -A setup=([GETC]='JOIN big.c\n')
declare -A first=(
    [READV]='READV big.fid\ny'
    [READH]='READH big.h'
    [READL]='READL big.l par.out\ny'
    [READC]='READC big.c\ny'
    [GETC]='GETC 1 1 2048 8192\ny'
)
declare -A file=([READV]=big.fid [READH]=big.h [READL]=big.l [READC]=big.c [GETC]=big.c)
order=${READERS:-READV READH READL READC GETC}

# CPU seconds (user + system) of a whole run of exe on an input.
run_cpu() {
    local TIMEFORMAT='%3U %3S'
    { time "$1" <"$2" >run.out 2>&1; } 2>&1 | awk '{print $1 + $2}'
    if grep -q 'Error' run.out; then
        echo "a run failed: see $PWD/run.out" >&2
        exit 1
    fi
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs the two executables in turns on an input; prints the median of
# each and the median of the ratios of the pairs.
paired() {
    : >p.old; : >p.new; : >p.ratio
    for _ in $(seq "$PAIRS"); do
        local o n
        o=$(run_cpu "$old" "$1"); n=$(run_cpu "$new" "$1")
        echo "$o" >>p.old; echo "$n" >>p.new
        awk "BEGIN{print $n / $o}" >>p.ratio
    done
    echo "$(median <p.old) $(median <p.new) $(median <p.ratio)"
}

echo "CPU seconds of whole runs (start-up and EXIT included), medians of $PAIRS pairs;"
echo "one read in a fresh run, and six reads in one run (the later ones over a data set"
echo "as large as the file); plain: one read of the file into fresh memory"
printf "%-6s %7s | %8s %8s %6s | %8s %8s %6s\n" "" plain "$commit" now ratio "$commit" now ratio
for name in $order; do
    printf "DIM 2\n${setup[$name]:-}${first[$name]}\nEXIT\nn\n" >one.in
    printf "DIM 2\n${setup[$name]:-}${first[$name]}\n" >six.in
    # A later read asks no question.
    for _ in 1 2 3 4 5; do printf "${first[$name]%\\ny}\n" >>six.in; done
    printf "EXIT\nn\n" >>six.in
    : >t.plain
    for _ in $(seq "$PAIRS"); do "$work/plain_read" "${file[$name]}" >>t.plain; done
    read -r o1 n1 r1 <<<"$(paired one.in)"
    read -r o6 n6 r6 <<<"$(paired six.in)"
    printf "%-6s %6.3fs | %7.3fs %7.3fs %6.2f | %7.3fs %7.3fs %6.2f\n" "$name" "$(median <t.plain)" \
        "$o1" "$n1" "$r1" "$o6" "$n6" "$r6"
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
