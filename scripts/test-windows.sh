#!/usr/bin/env bash
# Cross-builds the 32-bit Windows variant (qevutils.dll, the reference host,
# the examples and every test suite) with MinGW-w64 and runs the suite under
# Wine, headless, in a fresh Wine prefix with one Wine server for the run.
#   QEV_WERROR=ON    treat warnings as errors
#   QEV_BUILD_DIR    build folder (default: build-windows)
#   QEV_RELEASE_DIR  folder of the Release build of the stack and module
#                    suites (default: build-windows-release)
#   QEV_JOBS         parallel build and test jobs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh windows
werror=${QEV_WERROR:-OFF}
dir=${QEV_BUILD_DIR:-build-windows}
jobs=${QEV_JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DQEV_WERROR="$werror" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i686-w64-mingw32.cmake"
cmake --build "$dir" -j "$jobs"
# The build users ship is Release, whose inlining gives the recursive walks
# other frames: the stack suite and the module's load test run on it too.
release_dir=${QEV_RELEASE_DIR:-build-windows-release}
cmake -S . -B "$release_dir" -G Ninja -DQEV_WERROR="$werror" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i686-w64-mingw32.cmake"
cmake --build "$release_dir" -j "$jobs" --target stack_tests module_load_tests

# A prefix of its own for every run, removed afterwards; no display, no
# debug channels. The server is started first and kept (-p) so that each
# program starts without booting Wine again, and it is stopped at the end.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qev-wine-XXXXXX")
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win32 DISPLAY=
# No debugger on a crash: the test fails instead of waiting for one.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
wineserver -p
wineboot -i >/dev/null 2>&1
ctest --test-dir "$dir" -j "$jobs" --output-on-failure
ctest --test-dir "$release_dir" -j "$jobs" --output-on-failure \
  -R '^(stack|module_load)' --no-tests=error
