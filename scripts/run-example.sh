#!/usr/bin/env bash
# Builds the project into build/ and runs the host's self-check: with the
# module when it has been built, otherwise on the broker alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${QEV_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja
cmake --build "$dir" -j "$(nproc)"
module="$dir/src/libqevutils.so"
if [ -f "$module" ]; then
  "$dir/host/qevhost-selfcheck" "$module"
else
  echo "no module built yet ($module); checking the broker alone"
  "$dir/host/qevhost-selfcheck"
fi
