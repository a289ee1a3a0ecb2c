// Timing and memory measurement of one operation, repeated.
//
// Time is wall-clock time (steady clock), best of the repetitions. Memory is
// what the operation's result holds: the bytes that malloc has handed out
// (glibc's mallinfo2: arena bytes in use plus mmapped blocks), plus what the
// reference host keeps outside malloc's heap (Broker::pooled_bytes: handle
// records and pooled memory blocks), while the result is alive, minus the
// same figure before the operation. It counts malloc's own per-block
// overhead, the same way for every library.
#ifndef QEV_BENCH_MEASURE_H_
#define QEV_BENCH_MEASURE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Bytes handed out by malloc now.
int64_t HeapInUse();

struct Measurement {
  double best_seconds = 0.0;
  double total_seconds = 0.0;
  int64_t held_bytes = -1;  // -1: no result kept
};

// Runs `repeat` times (at least once): `prepare` (not timed), `timed`, then
// `finish` (not timed). With `measure_held`, held_bytes is the heap growth
// from before `timed` to before `finish` (the last repetition's). A step
// answers false on a wrong result; Run then stops and answers false.
struct Operation {
  std::function<bool()> prepare;
  std::function<bool()> timed;
  std::function<bool()> finish;
  bool measure_held = false;
};

bool Run(const Operation& operation, int repeat, Measurement* out);

// One row of a table: an operation of ours, a peer's counterpart of it, or a
// floor that bounds it.
struct Entry {
  std::string operation;  // "Deserialize"; --op matches it
  std::string who;        // "ours", "nlohmann parse", ...
  Operation run;
  bool ours = false;
  // For floors: the operations of ours whose summed time the floor bounds.
  std::vector<std::string> bounds;
  // Further operations under which the row is shown too (a peer's parse is
  // the counterpart of both CreateFromText and Deserialize).
  std::vector<std::string> also;
};

// Lower case, letters and digits only: "create-from-text" names
// CreateFromText.
std::string NormalizedName(const std::string& name);

// Prints "wrong result: <what>" to stderr and answers false.
bool WrongResult(const std::string& what);

}  // namespace bench

#endif  // QEV_BENCH_MEASURE_H_
