#!/usr/bin/env bash
# Set-up for a Debian 12 machine: installs what is missing, builds, then runs.
#   ./orvex.sh run [orvex arguments...]   build and start the editor
#   ./orvex.sh test                       build with sanitizers and run every test
# Run as root or as a user who may use sudo: missing packages are installed
# with apt-get, through sudo only when not root. Quick when nothing changed.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

# What the build, the tests and the editor need from Debian.
packages=(
  g++ make cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-image-formats-plugins libqt6multimedia6
  libxml2-dev libxml2-utils xml-core
  libcurl4-openssl-dev
  fonts-nanum fonts-dejavu-core
  docbook-xml w3c-sgml-lib
  poppler-utils
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" --parallel "$jobs"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    install_missing
    build build/release -DCMAKE_BUILD_TYPE=Release -DORVEX_TESTS=OFF
    exec build/release/bin/orvex "$@"
    ;;
  test)
    install_missing
    build build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DORVEX_SANITIZE=ON
    ctest --test-dir build/test --output-on-failure --parallel "$jobs" "$@"
    ;;
  *)
    echo "usage: $0 run [arguments...] | test" >&2
    exit 2
    ;;
esac
