/*
 * Measures how our operations scale when several threads run them at once. For each shape, a fresh
 * host, module client and pool of pinned threads are set up, each thread gets its own input and
 * bench, and every chosen operation is run at each thread count, the rates going into a table and,
 * if asked, CSV rows. Threads meet at a barrier around each repetition, so that the host's live
 * counts are read only while none of them calls it. The teardown order matters: benches and shared
 * objects go first, then the workers, then the module stops, and the host goes last.
 */
#include "threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "measure.h"
#include "module_client.h"
#include "ours.h"
#include "qevhost/handles.h"
#include "report.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// About how long a repetition of the many-thread runs lasts.
constexpr double kRepetitionSeconds = 0.05;

// The processors this process may run on, in order.
std::vector<int> UsableCpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
  }
  // The list is therefore never empty, and there is always a count of one thread to measure.
  if (cpus.empty()) cpus.push_back(-1);  // unknown: do not pin
  return cpus;
}

// Lets `count` threads wait for each other; reusable. Spins (the threads
// run on cores of their own), yielding after a while.
class Barrier {
 public:
  explicit Barrier(int count) : count_(count) {}
  void Wait() {
    // The phase must be read before this thread is counted. Read afterwards, it might already be
    // the next phase, set by the last arrival, and this thread would wait for a round that nobody
    // completes.
    const uint32_t phase = phase_.load(std::memory_order_acquire);
    if (waiting_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
      // The count is reset before the phase moves on, because a released thread may call Wait
      // again at once and must be counted from zero.
      waiting_.store(0, std::memory_order_relaxed);
      // This store pairs with the acquiring loads of the waiting threads, so whatever any thread
      // wrote before Wait can be read by all after it. RunOnThreads relies on this for its plain
      // doubles.
      phase_.store(phase + 1, std::memory_order_release);
      return;
    }
    for (int spins = 0; phase_.load(std::memory_order_acquire) == phase;
         ++spins) {
      if (spins > 1000) std::this_thread::yield();
    }
  }

 private:
  // Must equal the number of threads that call Wait; with fewer, they would spin forever.
  const int count_;
  std::atomic<int> waiting_{0};
  std::atomic<uint32_t> phase_{0};
};

// Threads kept for the whole run, each pinned to a usable processor of its
// own, so that a host's per-thread state stays warm as in a server's pool.
// Run(n, job) calls job(i) on threads 0 .. n - 1 at once and waits for all.
class WorkerPool {
 public:
  explicit WorkerPool(const std::vector<int>& cpus) {
    // The threads start in the constructor's body, when the mutex, the conditions and the counters
    // declared after `threads_` already exist.
    for (size_t i = 0; i < cpus.size(); ++i) {
      threads_.emplace_back([this, i, cpu = cpus[i]] { Loop(i, cpu); });
    }
  }
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      // Workers wait for a change of generation, not for `stop_`, so without this step they would
      // sleep on and join would never return.
      ++generation_;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int size() const { return static_cast<int>(threads_.size()); }

  // `n` must not exceed size(), or `running_` would never reach zero. Only one Run may be under
  // way at a time, since the job and its counters are single fields. The job is kept by pointer,
  // which is enough because Run returns only after the last worker has finished with it.
  void Run(int n, const std::function<void(int)>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    active_ = n;
    running_ = n;
    ++generation_;
    wake_.notify_all();
    // Waiting gives up the mutex, which the workers need to pick up the job and to report its end.
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
  }

 private:
  void Loop(size_t index, int cpu) {
    if (cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    }
    // Equal to the initial `generation_`, so a worker that gets here only after the first Run has
    // begun still sees a new generation and takes part.
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        if (stop_) return;
        // A worker beyond the first `active_` notes the generation as seen and sleeps again. It is
        // not counted in `running_`, so Run does not wait for it.
        if (static_cast<int>(index) >= active_) continue;
        job = job_;
      }
      (*job)(static_cast<int>(index));
      // The job itself runs without the lock, or the workers would take turns instead of running
      // together.
      std::lock_guard<std::mutex> lock(mutex_);
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  uint64_t generation_ = 0;
  bool stop_ = false;
  int active_ = 0;
  int running_ = 0;
  const std::function<void(int)>* job_ = nullptr;
};

// One operation as each thread runs it.
using OperationOf = std::function<Operation(int thread)>;

// Runs the operation on `threads` threads at once, `repeat` times `rounds`
// rounds (prepare, timed part, finish) per thread; answers the best
// repetition's documents per second of all threads together (the sum of
// each thread's rounds over its timed seconds), or a negative value on a
// wrong result.
double RunOnThreads(WorkerPool& pool, const qevhost::Broker& broker,
                    int threads, int repeat, int rounds,
                    const OperationOf& operation_of) {
  std::vector<Operation> operations;
  // The operations are made here, before the threads start, and each thread then uses only its
  // own.
  for (int t = 0; t < threads; ++t) operations.push_back(operation_of(t));
  Barrier barrier(threads);
  std::vector<double> seconds(threads);
  // After a failure the remaining rounds are skipped, but every thread still goes through all
  // barriers, since one that left early would strand the others.
  std::atomic<bool> ok{true};
  double best = -1.0;
  pool.Run(threads, [&](int t) {
    const Operation& op = operations[t];
    qevhost::LiveCounts before;
    for (int i = 0; i < repeat; ++i) {
      barrier.Wait();
      // Nobody calls the host between these two waits: its counts are
      // exact.
      if (t == 0 && i > 0) before = broker.live();
      barrier.Wait();
      seconds[t] = 0.0;
      for (int round = 0; round < rounds && ok; ++round) {
        if (op.prepare && !op.prepare()) ok = false;
        // Only the timed part is between the clock readings; `prepare` and `finish` cost the rate
        // nothing.
        const Clock::time_point start = Clock::now();
        if (!op.timed()) ok = false;
        seconds[t] += std::chrono::duration<double>(Clock::now() - start)
                          .count();
        if (op.finish && !op.finish()) ok = false;
      }
      // From here all entries of `seconds` are final and the host is idle. Thread 0 does the sums
      // alone, while the others wait at the next repetition's first barrier or have ended their
      // job.
      barrier.Wait();
      if (t != 0) continue;
      double rate = 0.0;
      // With 10 rounds and threads that took 0.05 s and 0.04 s, the rate is 200 + 250 = 450
      // documents per second.
      for (double s : seconds) rate += s > 0 ? rounds / s : 0.0;
      if (rate > best) best = rate;
      if (i > 0 && broker.live() != before) {
        WrongResult("a repetition left the host with other live counts: " +
                    before.ToString() + " before, " +
                    broker.live().ToString() + " after");
        ok = false;
      }
    }
  });
  return ok ? best : -1.0;
}

// A dictionary that every thread reads at once: the records document's
// records under keys of their own ("r000000", ...), built once.
struct SharedDict {
  Document document;
  std::vector<std::string> keys;
};

// Copies the token stream without its first and last tokens, the array around the records, and
// puts a dictionary in its place. An array of two records becomes a dictionary with the keys
// "r000000" and "r000001".
SharedDict MakeSharedDict(const Document& records) {
  SharedDict shared;
  Document& d = shared.document;
  d.BeginDict();
  int depth = 0;
  size_t member = 0;
  for (size_t i = 1; i + 1 < records.tokens.size(); ++i) {
    const Token& token = records.tokens[i];
    // At depth 0 the token begins a new record, so its key must be written before the switch below
    // opens the record and raises the depth.
    if (depth == 0) {
      char key[16];
      std::snprintf(key, sizeof key, "r%06zu", member++);
      shared.keys.push_back(key);
      d.Key(key);
    }
    switch (token.kind) {
      case TokenKind::kNumber:
        d.Number(token.number);
        break;
      case TokenKind::kString:
        // The index counts in the source document's tables, so the text is handed over and not the
        // index.
        d.String(records.strings[token.index]);
        break;
      case TokenKind::kKey:
        d.Key(records.keys[token.index]);
        break;
      case TokenKind::kArrayBegin:
        d.BeginArray();
        ++depth;
        break;
      case TokenKind::kDictBegin:
        d.BeginDict();
        ++depth;
        break;
      case TokenKind::kArrayEnd:
        d.EndArray();
        --depth;
        break;
      case TokenKind::kDictEnd:
        d.EndDict();
        --depth;
        break;
    }
  }
  d.EndDict();
  return shared;
}

// The figures of one table row: docs/s per thread count.
struct ThreadsRow {
  std::string operation;
  std::vector<double> docs_per_second;
};

std::string Rate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer,
                value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
  return buffer;
}

void PrintThreadsTable(Shape shape, const Document& document, double size_mb,
                       int repeat, const std::vector<int>& counts,
                       const std::vector<ThreadsRow>& rows) {
  std::printf(
      "\n### threads, %s: each thread its own %.3g MB document (%zu values), "
      "best of %d\n\nDocuments per second of all threads together, and the "
      "speed-up over one thread.%s\n\n| operation |",
      ShapeName(shape), size_mb, document.values, repeat,
      shape == Shape::kRecords
          ? " Shared dictionary: every thread reads one dictionary of the "
            "document's records at once (Get of every key, a walk with an "
            "iterator, IsEqual with a copy of its own, Serialize)."
          : "");
  for (int n : counts) std::printf(" %d |", n);
  for (size_t i = 1; i < counts.size(); ++i) std::printf(" ×%d |", counts[i]);
  std::printf("\n|---|");
  // One column per thread count and one speed-up for each but the first: counts 1, 2 and 4 give 3
  // + 2 = 5.
  for (size_t i = 0; i < 2 * counts.size() - 1; ++i) std::printf("--:|");
  std::printf("\n");
  for (const ThreadsRow& row : rows) {
    std::printf("| %s |", row.operation.c_str());
    for (double rate : row.docs_per_second) {
      std::printf(" %s |", Rate(rate).c_str());
    }
    for (size_t i = 1; i < row.docs_per_second.size(); ++i) {
      // The first rate is the one-thread rate, because the counts start at 1.
      std::printf(" %.2f |", row.docs_per_second[i] / row.docs_per_second[0]);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

bool RunThreadsShape(WorkerPool& pool, const qevhost::Broker& broker,
                     const ModuleClient& client, Shape shape,
                     const ThreadsOptions& options) {
  const std::vector<int> counts = ThreadCounts();
  const size_t bytes = static_cast<size_t>(options.size_mb * 1e6);
  // Each bench keeps a reference to its input, and its entries refer to the bench, so both are
  // held by pointer and stay put while the vectors grow. The order of declaration matters too:
  // entries are destroyed first, then benches, then inputs.
  std::vector<std::unique_ptr<ShapeInput>> inputs;
  std::vector<std::unique_ptr<OurBench>> benches;
  std::vector<std::vector<Entry>> entries;
  for (int t = 0; t < pool.size(); ++t) {
    inputs.push_back(std::make_unique<ShapeInput>(
        PrepareShape(shape, bytes, static_cast<uint64_t>(t))));
    // With other threads using the host, an operation cannot judge the live counts itself;
    // RunOnThreads compares them between repetitions.
    benches.push_back(std::make_unique<OurBench>(client, *inputs.back(),
                                                 LiveCheck::kByCaller));
    entries.push_back(benches.back()->Operations());
  }
  std::vector<ThreadsRow> rows;
  bool ok = true;
  auto measure = [&](const std::string& name, const OperationOf& of) {
    if (!options.op.empty() && options.op != NormalizedName(name)) return;
    ThreadsRow row{name, {}};
    // Rounds enough for a repetition of about kRepetitionSeconds, from one
    // thread's first round.
    int rounds = 1;
    for (int n : counts) {
      const double rate =
          RunOnThreads(pool, broker, n, options.repeat, rounds, of);
      // The row is dropped as a whole, even if smaller thread counts went well, and the cleared
      // `ok` keeps further operations from starting.
      if (rate < 0) {
        std::fprintf(stderr, "%s: %s on %d threads gave a wrong result\n",
                     ShapeName(shape), name.c_str(), n);
        ok = false;
        return;
      }
      if (n == 1) {
        // The one-thread run has a single round per repetition, and its best rate sets the rounds
        // for the larger counts: 2000 documents per second give 100 rounds. At 4 per second the
        // product 0.2 is cut to 0, hence the minimum of 1.
        rounds = std::max(1, static_cast<int>(kRepetitionSeconds * rate));
      }
      row.docs_per_second.push_back(rate);
      if (options.csv != nullptr) {
        // The ms column is the time one thread spends on one document: 4 threads that reach 800
        // per second together take 5 ms each. The two empty fields at the end are the held memory
        // and the ratio.
        std::fprintf(options.csv, "threads,%s,%s,ours,%d,%.6g,%.6g,%.6g,,\n",
                     ShapeName(shape), CsvField(name).c_str(), n,
                     n * 1e3 / rate, rate,
                     rate * options.size_mb);
      }
    }
    rows.push_back(std::move(row));
  };
  // The first bench only supplies the names; the function passed to `measure` then finds the
  // operation of the same name in each thread's own entries.
  for (const Entry& entry : entries[0]) {
    if (!entry.ours || !ok) continue;
    const std::string name = entry.operation;
    measure(name, [&, name](int t) {
      for (const Entry& e : entries[t]) {
        if (e.ours && e.operation == name) {
          Operation op = e.run;
          op.measure_held = false;
          return op;
        }
      }
      return Operation();
    });
  }
  // One dictionary that all threads read at once.
  if (ok && shape == Shape::kRecords) {
    const SharedDict shared = MakeSharedDict(inputs[0]->document);
    QEVContainer dict = client.Build(shared.document);
    // The bytes written by one thread alone, against which every thread's output is compared
    // later.
    std::string expected;
    {
      qevhost::StreamRef stream = qevhost::StreamRef::Memory();
      if (dict == nullptr ||
          !client.Matches(dict, shared.document) || !stream ||
          !client.Serialize(stream.get(), dict) || !stream.Rewind()) {
        ok = WrongResult("cannot build or write the shared dictionary");
      } else {
        expected = stream.ReadAll();
      }
    }
    // These vectors have one slot per worker and are not resized while the threads run, so each
    // thread can fill and use its own slot without a lock. They live outside the operation so that
    // keys and copies last through all repetitions and thread counts.
    std::vector<std::vector<qevhost::Atom>> keys(pool.size());
    // Each thread's own copy, built on that thread, to compare the shared
    // dictionary with: IsEqual holds each member of its second argument
    // while it compares it, so a shared second argument would make every
    // thread write the same reference counts (docs/performance.md).
    std::vector<QEVContainer> copies(pool.size(), nullptr);
    std::vector<qevhost::StreamRef> streams(pool.size());
    if (ok) {
      measure("shared dictionary",
              [&](int t) {
                Operation op;
                op.prepare = [&, t] {
                  // Keys and copy are made in a thread's first round and found ready in later
                  // ones, while the stream is new each round.
                  if (keys[t].empty()) {
                    for (const std::string& key : shared.keys) {
                      keys[t].emplace_back(key);
                    }
                  }
                  if (copies[t] == nullptr) {
                    copies[t] = client.Build(shared.document);
                    if (copies[t] == nullptr) {
                      return WrongResult("cannot build a copy");
                    }
                  }
                  streams[t] = qevhost::StreamRef::Memory();
                  return static_cast<bool>(streams[t]) ||
                         WrongResult("no memory stream");
                };
                op.timed = [&, t] {
                  for (const qevhost::Atom& key : keys[t]) {
                    if (client.Get(dict, key.get()) == nullptr) {
                      return WrongResult("Get found no member");
                    }
                  }
                  // Each check yields its own message and false on failure, and the chain stops at
                  // the first one that fails.
                  return (client.CountMembers(dict) ==
                              static_cast<int64_t>(shared.keys.size()) ||
                          WrongResult("the iterator walked other members")) &&
                         (client.IsEqual(dict, copies[t]) ||
                          WrongResult("IsEqual said two copies differ")) &&
                         (client.Serialize(streams[t].get(), dict) ||
                          WrongResult("Serialize failed"));
                };
                op.finish = [&, t] {
                  const bool same =
                      (streams[t].Rewind() &&
                       streams[t].ReadAll() == expected) ||
                      WrongResult("Serialize wrote different bytes");
                  // The stream is given up before the thread reaches the barrier, so it does not
                  // show as a difference in the live counts.
                  streams[t] = qevhost::StreamRef();
                  return same;
                };
                return op;
              });
    }
    client.Release(dict);
    // The copies can go only now, after the last thread count, because each `prepare` reuses what
    // it finds.
    for (QEVContainer copy : copies) client.Release(copy);
  }
  // Rows finished before a failure are still printed. There are none when the name filter matched
  // nothing in this shape.
  if (!rows.empty()) {
    PrintThreadsTable(shape, inputs[0]->document, options.size_mb,
                      options.repeat, counts, rows);
  }
  return ok;
}

}  // namespace

// With 6 usable processors the counts are 1, 2 and 4; with 8 they are 1, 2, 4 and 8.
std::vector<int> ThreadCounts() {
  const int cpus = static_cast<int>(UsableCpus().size());
  std::vector<int> counts;
  for (int n = 1; n <= cpus; n *= 2) counts.push_back(n);
  return counts;
}

bool RunThreads(const ThreadsOptions& options) {
  const std::vector<int> counts = ThreadCounts();
  std::vector<int> cpus = UsableCpus();
  // Keeps as many processors as the largest count needs, so of 6 the first 4 get a worker. This
  // only ever shortens the list.
  cpus.resize(static_cast<size_t>(counts.back()));
  std::printf("qev-bench --threads: %zu usable cores, threads",
              UsableCpus().size());
  for (int n : counts) std::printf(" %d", n);
  std::printf(", %s host\n",
              options.mode == qevhost::BrokerMode::kFast ? "fast" : "checked");
  for (Shape shape : options.shapes) {
    bool ok = true;
    qevhost::LiveCounts live;
    std::vector<std::string> reports;
    {
      qevhost::Broker broker(options.mode);
      {
        ModuleClient client(broker);
        std::string error;
        if (!client.Start(options.module, &error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return false;
        }
        {
          // The workers end before the module stops, giving their lists
          // back to the host.
          WorkerPool pool(cpus);
          ok = RunThreadsShape(pool, broker, client, shape, options);
        }
        // Stop comes first in the expression so that the module is stopped even after a wrong
        // result.
        ok = client.Stop() && ok;
      }
      // Read once the client is gone but the host still exists, so that whatever the module left
      // behind is included.
      reports = broker.reports();
      live = broker.live();
    }
    // EndedClean comes first so that its check is made even when a result was wrong. The first
    // shape that fails ends the run.
    if (!EndedClean(reports, live) || !ok) return false;
  }
  return true;
}

}  // namespace bench
