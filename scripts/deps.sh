#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   QEV_EXTRA_PACKAGES  more packages a caller needs (space-separated)
set -euo pipefail
# shellcheck disable=SC2206
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev ${QEV_EXTRA_PACKAGES:-})
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi
