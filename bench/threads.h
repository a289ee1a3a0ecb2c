// The scaling table: each of our operations run by 1, 2, 4, 8, ... threads
// at once (powers of two up to the cores the process may use), each thread
// on documents of its own (the same shape and keys, other values), and one
// case in which every thread reads one shared dictionary; documents per
// second of all threads together, and the speed-up over one thread.
//
// In a repetition, the threads start together and each runs the operation
// for as many rounds as one thread runs in about 50 ms (each round: prepare,
// the timed part, finish); a thread's rate is its rounds over its timed
// seconds, the repetition's the sum of the threads' rates, and the table
// keeps the best repetition. Results are checked as in the single-thread table
// (the first repetition of each thread in full), and after every later
// repetition the host's live counts must be what they were before it.
#ifndef QEV_BENCH_THREADS_H_
#define QEV_BENCH_THREADS_H_

#include <cstdio>
#include <string>
#include <vector>

#include "document.h"
#include "qevhost/broker.h"

namespace bench {

struct ThreadsOptions {
  double size_mb = 0.2;  // JSON bytes of each thread's document, in millions
  std::vector<Shape> shapes;
  int repeat = 5;
  qevhost::BrokerMode mode = qevhost::BrokerMode::kFast;
  std::string module;
  // Only this operation (normalised name), when not empty.
  std::string op;
  // Where to write the figures as CSV rows (CsvHeader's columns), or null.
  std::FILE* csv = nullptr;
};

// Runs every shape on a host of its own and prints one table per shape;
// false (after saying why) on a wrong result, a report of the module or
// anything left alive.
bool RunThreads(const ThreadsOptions& options);

// The thread counts measured: 1, 2, 4, ... up to the usable cores.
std::vector<int> ThreadCounts();

}  // namespace bench

#endif  // QEV_BENCH_THREADS_H_
