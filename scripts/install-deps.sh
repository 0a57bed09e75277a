#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the
# fuzz targets need, when any is missing. Runs as root, or through sudo otherwise.
set -euo pipefail
packages=(
  g++ make cmake ninja-build python3 csh
  libmotif-dev libxt-dev libx11-dev
  libgdbm-compat-dev libgdbm-dev
  liblapacke-dev liblapack-dev libopenblas-dev
  libgtest-dev libbenchmark-dev libfftw3-dev
  xvfb xauth x11-apps x11-utils xdotool imagemagick ghostscript
  clang-14 libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
