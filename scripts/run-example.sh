#!/usr/bin/env bash
# Builds what qevtool needs into build/ (the module, the reference host, the
# tool and the example program; no test suites, no GoogleTest), then runs the
# tool on the bundled examples: the worked example's valid and invalid
# person, a TypeA file, a path lookup and a JSON conversion; then the
# round-trip example program.
set -euo pipefail
cd "$(dirname "$0")/.."
QEV_DEPS_TESTS=OFF bash scripts/deps.sh
dir=${QEV_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DQEV_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
tool="$dir/tools/qevtool/qevtool"

# Runs the tool, echoing the command; fails unless it exits with $expect.
expect=0
run() {
  echo "\$ qevtool $*"
  local code=0
  "$tool" "$@" || code=$?
  if [ "$code" -ne "$expect" ]; then
    echo "qevtool exited with $code, not $expect" >&2
    exit 1
  fi
  echo
}

expect=1 run validate --schema examples/person_schema.txt --type Person \
  examples/person_valid.txt examples/person_invalid.txt
run check-schema examples/person_schema.txt
run show examples/catalog.typea
run get examples/settings.txt "tags[1]"
run convert --to json examples/person_valid.txt

echo "\$ qev-round-trip ..."
"$dir/examples/qev-round-trip" "$dir/src/libqevutils.so" examples/settings.txt \
  examples/settings_schema.txt Settings name "tags[1]"
