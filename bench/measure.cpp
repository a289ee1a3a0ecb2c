/*
 * Times one operation over several repetitions and reads how much heap its result holds, with
 * small helpers for matching names and reporting failed checks.
 */
#include "measure.h"

#include <malloc.h>

#include <cctype>
#include <chrono>
#include <cstdio>

#include "qevhost/broker.h"

namespace bench {

int64_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  // The broker keeps its records and pooled blocks outside malloc's heap.
  const qevhost::Broker* broker = qevhost::Broker::Current();
  return static_cast<int64_t>(info.uordblks + info.hblkhd) +
         (broker != nullptr ? broker->pooled_bytes() : 0);
}

bool Run(const Operation& operation, int repeat, Measurement* out) {
  using Clock = std::chrono::steady_clock;
  *out = Measurement();
  // A repeat of 0 or less still gives one run.
  for (int i = 0; i < (repeat < 1 ? 1 : repeat); ++i) {
    if (operation.prepare && !operation.prepare()) return false;
    const int64_t heap_before = operation.measure_held ? HeapInUse() : 0;
    const Clock::time_point start = Clock::now();
    const bool ok = operation.timed();
    const double seconds =
        std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) return false;
    // Read after the clock has stopped and before finish frees the result, so the mallinfo2 call
    // is not timed.
    if (operation.measure_held) out->held_bytes = HeapInUse() - heap_before;
    // The first pass must set the value, since no time could beat the initial 0.0.
    if (i == 0 || seconds < out->best_seconds) out->best_seconds = seconds;
    out->total_seconds += seconds;
    if (operation.finish && !operation.finish()) return false;
  }
  return true;
}

std::string NormalizedName(const std::string& name) {
  std::string out;
  for (char c : name) {
    // The cast matters: isalnum and tolower are undefined for negative char values.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out.push_back(
          static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return out;
}

bool WrongResult(const std::string& what) {
  std::fprintf(stderr, "wrong result: %s\n", what.c_str());
  return false;
}

}  // namespace bench
