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
  xvfb xauth x11-apps x11-utils xdotool imagemagick ghostscript valgrind
  acl e2fsprogs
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
# A fresh machine often runs its own updates at boot and holds the package
# manager's locks for a while: wait for them (apt-get's lock timeout) rather
# than fail, and try again when apt-get still gave up on a lock.
apt_wait() {
  local try log
  log=$(mktemp)
  for try in 1 2 3 4 5 6 7 8 9 10; do
    { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@" 2>&1 \
        && echo ok > "$log.rc"; } | tee "$log" || true
    if [ -e "$log.rc" ]; then
      rm -f "$log" "$log.rc"
      return 0
    fi
    if ! grep -qiE 'could not get lock|unable to acquire|unable to lock' "$log"; then
      rm -f "$log"
      return 1
    fi
    echo "install-deps: the package manager is busy; trying again in 30 s ($try/10)" >&2
    sleep 30
  done
  rm -f "$log"
  return 1
}
apt_wait update
apt_wait install -y --no-install-recommends "${missing[@]}"
