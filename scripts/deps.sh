#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   QEV_EXTRA_PACKAGES  more packages a caller needs (space-separated)
#   QEV_DEPS_TESTS=OFF  only what the module and qevtool need (no GoogleTest)
#   deps.sh fuzz        also clang and its sanitizer and libFuzzer runtimes
#                       (scripts/fuzz.sh)
#   deps.sh windows     also the i686 MinGW-w64 cross compiler (posix thread
#                       model) and Wine with its 32-bit part, which needs
#                       Debian's i386 architecture (scripts/test-windows.sh)
set -euo pipefail
# shellcheck disable=SC2206
packages=(cmake ninja-build g++ nlohmann-json3-dev ${QEV_EXTRA_PACKAGES:-})
# jq reads the tool's JSON diagnostics back in its tests.
[ "${QEV_DEPS_TESTS:-ON}" = OFF ] || packages+=(libgtest-dev libgmock-dev jq)
# libclang-rt-dev is only recommended by clang, and recommendations are not
# installed.
[ "${1:-}" != fuzz ] || packages+=(clang libclang-rt-dev)
[ "${1:-}" != windows ] || packages+=(g++-mingw-w64-i686-posix wine wine32:i386)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ "${1:-}" = windows ] &&
      ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi
