// The out-of-memory sweep: every published procedure of the module, run with
// each of its allocations failing in turn.
//
// A scenario makes its inputs, calls one procedure inside SweepRun::Act and
// checks what came back. The sweep first runs it with nothing failing to
// count the allocations that the call makes from each source (the host's
// memory, atoms, shared buffers, containers and stream factories, and the
// module's own operator new); then, for k = 1, 2, ..., it makes the k-th
// allocation of one source fail, once alone and once with every later one of
// that source failing too. After each run the host must hold what it held
// before, no dead handle may have been used, the call must have succeeded
// with the right answer or failed the way its interface says, and the next
// run with nothing failing must work.
//
// The module is the shared object a host loads (QEV_MODULE_FILE), so that
// the sweep's operator new (sweep.cpp) can tell the module's allocations
// from the host's and the test's by the code that asked.
#ifndef QEV_TESTS_OOM_SWEEP_H_
#define QEV_TESTS_OOM_SWEEP_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "qev/qev.h"
#include "qevhost/broker.h"
#include "qevhost/handles.h"
#include "support/module_procs.h"

namespace oom {

// Every interface the module publishes, as a client finds it.
using Procs = qev_test::ModuleProcs;

// Where an allocation comes from: the host's fault-injection facilities, and
// the module's own operator new.
enum class Source {
  kMemory,
  kAtom,
  kBuffer,
  kContainer,
  kStreamFactory,
  kModuleNew,
};
constexpr int kSourceCount = 6;
const char* SourceName(Source source);

// Which allocation fails in a run: none (k == 0), the k-th of `source`
// alone, or the k-th and every later one.
struct FaultPlan {
  Source source = Source::kMemory;
  int64_t k = 0;
  bool laterToo = false;
  std::string ToString() const;
};

// One run of a scenario: the procedures, helpers that run with nothing
// failing, and the window in which the plan's fault is armed.
class SweepRun {
 public:
  SweepRun(qevhost::Broker& broker, const Procs& procs, const FaultPlan& plan);

  const Procs& procs;
  qevhost::Broker& broker;

  // Runs `call` with the plan armed, and answers what it answered. Once per
  // run. The reports made during the call are kept (reports()).
  template <class Call>
  auto Act(Call&& call) -> decltype(call()) {
    Arm();
    struct Disarm {
      SweepRun* run;
      ~Disarm() { run->Disarm(); }
    } disarm{this};
    return call();
  }

  const FaultPlan& plan() const { return plan_; }
  // A fault was injected during Act.
  bool faulted() const { return faulted_; }
  // The allocations of each source that Act made.
  int64_t count(Source source) const {
    return counts_[static_cast<int>(source)];
  }
  const std::vector<std::string>& reports() const { return reports_; }

  // Expectations of the common shapes of answer. `succeeded` says whether
  // the call answered what it answers without a fault (its answer and the
  // state it leaves checked by the scenario); `failed`, whether it answered
  // its failure value with its inputs unchanged.
  //
  // A reporting procedure: success with no report, or failure with "bad
  // allocation" among the reports. Without a fault only success is right.
  void ExpectReported(bool succeeded, bool failed);
  // A procedure that answers nothing: success is its effect with no report,
  // failure a "bad allocation" report with nothing changed, which the caller
  // cannot see (NoteInvisible).
  void ExpectVoid(bool succeeded, bool unchanged) {
    const bool failed = unchanged && !reports_.empty();
    ExpectReported(succeeded && reports_.empty(), failed);
    if (faulted_ && failed) NoteInvisible();
  }
  // A reporting procedure whose failure value is also one of its answers:
  // as ExpectReported, and a failure is one the caller cannot see.
  void ExpectReportedAsAnAnswer(bool succeeded, bool failed) {
    ExpectReported(succeeded, failed);
    if (faulted_ && !succeeded && failed && !reports_.empty()) NoteInvisible();
  }
  // An error-returning procedure: null and success, or the out-of-memory
  // error (taken and released here) with its outputs unset; never a report.
  void ExpectError(QEVError error, bool succeeded, bool outputsUnset);
  // Records that this run ended in an answer that the caller cannot tell
  // from one without a failure although an allocation failed (a change
  // that a procedure answering nothing did not make, a failure value that
  // is also an answer, a message of a validation dropped). Allowed only for
  // scenarios that declare it (Scenario::invisible), and each of those must
  // meet it.
  void NoteInvisible() { invisible_ = true; }
  bool invisible() const { return invisible_; }

  // Helpers, run with nothing failing. Objects come back held.
  qevhost::ContainerRef Parse(const char* text);
  // The object written by the streamer: a text that tells every kind and
  // value apart.
  std::string Text(QEVContainer object);
  bool Equal(QEVContainer a, QEVContainer b);

 private:
  void Arm();
  void Disarm();

  FaultPlan plan_;
  bool acted_ = false;
  bool faulted_ = false;
  bool invisible_ = false;
  int64_t counts_[kSourceCount] = {};
  int64_t callsBefore_[kSourceCount] = {};
  std::vector<std::string> reports_;
  size_t reportsBefore_ = 0;
};

// One small use of one published procedure.
struct Scenario {
  const char* name;       // unique; the test's name
  const char* interface;  // the row it covers
  const char* method;
  void (*run)(SweepRun& run);
  // Where an allocation failure ends in an answer that the caller cannot
  // tell from one without a failure (SweepRun::NoteInvisible), and what is
  // lost; null when it cannot. The sweep fails when a scenario meets such a
  // failure without declaring it, or declares it and never meets it.
  const char* invisible = nullptr;
  // Also run with the module restarted before each run, so that the fault
  // meets the first fill of its caches.
  bool cold = true;
};

// Test names show the scenario's name.
inline void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

// The table (scenarios.cpp).
const std::vector<Scenario>& Scenarios();

// The module's own operator new, counted within an Act window and failed by
// plan (sweep.cpp). Set up once the module is loaded.
void SetModuleForNewFailures(const void* addressInModule);

}  // namespace oom

#endif  // QEV_TESTS_OOM_SWEEP_H_
