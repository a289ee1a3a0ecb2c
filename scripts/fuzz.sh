#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into build-fuzz/ and
# runs each for a fixed time on a copy of its seed corpus.
#   scripts/fuzz.sh [seconds] [target...]   (default: 30 seconds, every target)
#   QEV_FUZZ_BUILD_DIR  build folder (default: build-fuzz)
#   QEV_FUZZ_JOBS       targets run at once (default: 1)
#   QEV_BUILD_JOBS      parallel build jobs (default: nproc)
#   QEV_FUZZ_WORK       where the corpus copies and crash files go
#                       (default: <build folder>/fuzz-work)
# Exits non-zero when a target finds a crash, a leak, a timeout or a failed
# check; the input is kept in the work folder (crash-*, leak-*, timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh fuzz
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(create_from_text deserialize validator deep_get dir_utils json_conversion)
dir=$(realpath -m "${QEV_FUZZ_BUILD_DIR:-build-fuzz}")
jobs=${QEV_FUZZ_JOBS:-1}
work=$(realpath -m "${QEV_FUZZ_WORK:-$dir/fuzz-work}")

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DQEV_FUZZ=ON >/dev/null
cmake --build "$dir" -j "${QEV_BUILD_JOBS:-$(nproc)}" --target fuzz_targets

# Leaks of host objects are found by the targets' own check of the live
# counts after every input. libFuzzer's leak check after each input is off:
# the broker keeps its records in arenas of its own, which LeakSanitizer does
# not scan, so the texts of atoms that the module caches would look leaked.
# Leaks of plain heap memory are still reported when each target exits.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
  local target=$1 out
  out="$work/$1"
  rm -rf "$out"
  mkdir -p "$out/corpus"
  cp tests/fuzz/corpus/"$target"/* "$out/corpus/"
  # Absolute paths: the directory target changes the working directory.
  (cd "$out" && "$dir/tests/fuzz/fuzz_$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -detect_leaks=0 -print_final_stats=1 \
      -artifact_prefix="$out/" -dict="$root/tests/fuzz/$target.dict" \
      "$out/corpus") >"$out/log" 2>&1
}

root=$(pwd)
status=0
pids=()
names=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
  names+=("$target")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    for i in "${!pids[@]}"; do
      if ! wait "${pids[$i]}"; then status=1; echo "FAILED: ${names[$i]}"; fi
    done
    pids=()
    names=()
  fi
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then status=1; echo "FAILED: ${names[$i]}"; fi
done

for target in "${targets[@]}"; do
  log="$work/$target/log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  echo "fuzz_$target: $runs inputs in ${seconds} s, ${cov:-no coverage line}"
  if grep -q 'fuzz check failed\|ERROR: \|SUMMARY: ' "$log"; then
    grep -m3 'fuzz check failed\|ERROR: \|SUMMARY: ' "$log" | sed 's/^/  /'
    ls "$work/$target" | grep -E '^(crash|leak|timeout|oom)-' | sed "s|^|  kept: $work/$target/|" || true
    status=1
  fi
done
exit $status
