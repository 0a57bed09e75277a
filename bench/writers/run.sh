#!/bin/sh
# Times each data writer on 64 MB (16777216 words of noise) in the
# orvu-16M of a build directory and in that of a commit given on the
# command line, built here in a temporary worktree the same way.
#   bench/writers/run.sh BASE_COMMIT [BUILD_DIR]
# BUILD_DIR (default build-bench) holds an orvu-16M built with
# -DCMAKE_BUILD_TYPE=Release. Each run makes the data, then writes it a
# few times from one macro line under TIMER 1 (its first report; the
# file is removed after each write through SH, whose CPU time is not
# counted; PUTC is followed by FLUSH, which writes its blocks to the
# file): the figure is the CPU seconds (user + system) of one write, the
# fastest of REPS (default 3) runs of each, the two programs in turn. CPU
# time, not wall-clock time: on a loaded machine it is the steadier one,
# and a write into the page cache is work of the processor.
# WRITERS="WRITEH WRITEL" times only those. The files go to
# $ORVU_BENCH_DIR/orvu-writers (default /tmp).
set -e
base=${1:?commit to compare with}
build=$(cd "${2:-build-bench}" && pwd)
reps=${REPS:-3}
src=$(cd "$(dirname "$0")/../.." && pwd)
work=${ORVU_BENCH_DIR:-/tmp}/orvu-writers
rm -rf "$work"
mkdir -p "$work"

tree="$work/base-src"
git -C "$src" worktree add --detach "$tree" "$base" >/dev/null 2>&1
trap 'git -C "$src" worktree remove --force "$tree" >/dev/null 2>&1' EXIT INT TERM
cmake -S "$tree" -B "$work/base-build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/base-build" --target orvu-16M --parallel "${JOBS:-4}" >/dev/null

# The data: 3D 256 x 256 x 256, or 2D 4096 x 4096 (which runs on into the
# 3D area: the question is answered y).
data3="DIM 3
CHSIZE 256 256 256
ADDNOISE 1 -1"
data2="DIM 2
CHSIZE 4096 4096
y
ADDNOISE 1 -1"

# CPU seconds of one write: program, data lines, write line, writes per run.
run() {
    home="$work/home"
    rm -rf "$home" && mkdir -p "$home"
    printf 'FOR i = 1 TO %s\n%s\nSH '"'"'rm -f o.*'"'"'\nENDFOR\n' "$4" "$3" >"$home/w.g"
    printf '%s\nSH '"'"'head -c 2048 /dev/zero > tpl.par'"'"'\n' "$2" >"$home/script"
    printf 'TIMER 1\nw.g\nTIMER 0\nEXIT\n' >>"$home/script"
    ( cd "$home" && HOME="$home" ORVU_DATADIR="$src/share" "$1" <script ) |
        grep -o 'Total *[0-9.]*' | sed -n 1p | awk -v n="$4" '{ printf "%.4f\n", $2 / n }'
}

# name, data lines, write line, writes per run: the two programs run in
# turn, REPS times each, so that a change of the machine's load falls on
# both; the fastest run of each is kept.
bench() {
    case " ${WRITERS:-$1} " in *" $1 "*) ;; *) return 0 ;; esac
    old=""
    new=""
    i=0
    while [ "$i" -lt "$reps" ]; do
        t=$(run "$work/base-build/orvu-16M" "$2" "$3" "$4")
        if [ -z "$old" ] || [ "$(echo "$t < $old" | bc)" = 1 ]; then old=$t; fi
        t=$(run "$build/orvu-16M" "$2" "$3" "$4")
        if [ -z "$new" ] || [ "$(echo "$t < $new" | bc)" = 1 ]; then new=$t; fi
        i=$((i + 1))
    done
    echo "$1 $old $new" | awk '{ printf "%-8s %8.3f %8.3f %6.2f\n", $1, $2, $3, ($2 > 0 ? $3 / $2 : 0) }'
}

echo "writer   base (s)  new (s)  ratio"
bench WRITEH "$data3" "WRITEH o.h" 16
bench WRITEC "$data3" "WRITEC o.c" 16
bench PUTC "$data3
NEWFILEC p.c 3D 256 0 5000 500 256 0 5000 500 256 0 5000 500 500 0" "PUTC 1 1 1 256 256 256
FLUSH" 16
bench WRITEL "$data2" "WRITEL o.l tpl.par" 16
bench WRITES "$data3" "WRITES o.s" 2
bench WRITEM "$data2" "WRITEM o.m" 1
bench WRITET "$data3" "WRITET o.t" 1
