#!/usr/bin/env bash
# Builds everything and runs every test suite.
#   QEV_SANITIZE=ON  build with AddressSanitizer and UndefinedBehaviorSanitizer
#   QEV_TSAN=ON      build with ThreadSanitizer (its own folder, build-tsan)
#   QEV_WERROR=ON    treat warnings as errors
#   QEV_BUILD_DIR    build folder (default: build, or build-sanitize)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
sanitize=${QEV_SANITIZE:-OFF}
werror=${QEV_WERROR:-OFF}
tsan=${QEV_TSAN:-OFF}
default_dir=build
[ "$sanitize" = ON ] && default_dir=build-sanitize
[ "$tsan" = ON ] && default_dir=build-tsan
dir=${QEV_BUILD_DIR:-$default_dir}
# QEV_BUILD_TESTS is set each time: run-example.sh builds the same folder
# without the suites.
cmake -S . -B "$dir" -G Ninja -DQEV_SANITIZE="$sanitize" -DQEV_WERROR="$werror" \
  -DQEV_TSAN="$tsan" -DQEV_BUILD_TESTS=ON
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure
