#!/usr/bin/env bash
# Builds the project into build/, runs the host's self-check on the module,
# then the round-trip example on the bundled settings object and its schema.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${QEV_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja
cmake --build "$dir" -j "$(nproc)"
module="$dir/src/libqevutils.so"
"$dir/host/qevhost-selfcheck" "$module"
"$dir/examples/qev-round-trip" "$module" examples/settings.txt \
  examples/settings_schema.txt Settings name "tags[1]" owner
