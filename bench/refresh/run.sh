#!/bin/sh
# Runs the refresh benchmark on an Xvfb server of its own (the server picks
# a free display number and reports it through -displayfd).
#   bench/refresh/run.sh BUILD_DIR [DEPTH] [benchmark options...]
# BUILD_DIR is a build configured with -DORVU_BENCH=ON; DEPTH 24 (default)
# or 8.
set -e
build=${1:?build directory}
depth=${2:-24}
shift; [ $# -gt 0 ] && shift
fifo=$(mktemp -u)
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
Xvfb -displayfd 3 -nolisten tcp -dpi 90 -screen 0 1280x1024x"$depth" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT INT TERM
read -r number <&3
DISPLAY=":$number" "$build/bench/orvu_refresh_bench" "$@" </dev/null
