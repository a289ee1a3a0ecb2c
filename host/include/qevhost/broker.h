// The reference host broker.
//
// The broker's procedures are plain C functions and the lookup procedure has
// no context pointer, so the broker is process-wide: at most one Broker is
// alive at a time. Constructing one installs it (a second while one lives
// throws std::logic_error); destroying it tears everything down. Handles made
// by a broker must not be used after it is gone.
//
// Every procedure of the broker may be called from any thread. A broker runs
// in one of two modes, chosen at construction (BrokerMode): checked, with all
// of the instrumentation below, for the test suites; or fast, for programs
// that embed a module, where handles are trusted and the hot paths count
// nothing. Both modes run the same procedures and answer alike for correct
// use; what the instrumentation answers on a fast broker is said at each
// member below.
#ifndef QEVHOST_BROKER_H_
#define QEVHOST_BROKER_H_

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "qev/bootstrap.h"
#include "qev/types.h"

namespace qevhost {

// What clients hold in the host. The host's permanent objects (core errors,
// the stream signatures' atoms) are not counted; a core error counts while a
// client holds a reference to it. Streams are containers too and are counted
// in both `containers` and `streams`.
struct LiveCounts {
  int64_t containers = 0;
  int64_t atoms = 0;
  int64_t errors = 0;
  int64_t shared_buffers = 0;
  int64_t memory_blocks = 0;
  int64_t memory_bytes = 0;
  int64_t streams = 0;

  bool AllZero() const;
  // "containers=0 atoms=2 errors=0 ..."
  std::string ToString() const;
};

bool operator==(const LiveCounts& a, const LiveCounts& b);
bool operator!=(const LiveCounts& a, const LiveCounts& b);
std::ostream& operator<<(std::ostream& out, const LiveCounts& counts);

// The host services whose calls can be made to fail.
enum class Facility {
  kMemory,         // Alloc and Realloc answer null
  kAtom,           // NewStringAtom answers null
  kBuffer,         // NewBuffer answers null
  kContainer,      // NewFullContainer answers core error 1
  kStreamFactory,  // every stream factory answers core error 1
};

// How a broker treats the handles it is given.
enum class BrokerMode {
  // Every handle is checked against the records the broker made (dead and
  // foreign handles are detected and counted), freed records wait in a
  // quarantine before reuse, live objects are counted as they come and go,
  // and fault injection and call counting are on. For tests.
  kChecked,
  // Handles are taken to be what the caller says they are: a handle is the
  // address of its record and nothing is looked up, counted or quarantined
  // on the way. For real use; misuse of a handle is undefined, as with
  // malloc and free.
  kFast,
};

class Broker {
 public:
  explicit Broker(BrokerMode mode = BrokerMode::kChecked);
  ~Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  // The broker alive now, or null.
  static Broker* Current();

  BrokerMode mode() const;

  // The lookup procedure to hand to a module.
  QEVLookupProc lookup() const;

  // Registers a row as QEVRegisterProcAddress does, but never refused and not
  // counted as a registration.
  bool Register(const char* iface, const char* method, const char* procType,
                QEVProc proc);
  template <class Proc>
  bool Register(const char* iface, const char* method, const char* procType,
                Proc proc) {
    return Register(iface, method, procType, reinterpret_cast<QEVProc>(proc));
  }
  // As QEVUnregisterInterface: removes every row and moves the counter.
  void Unregister(const char* iface);

  // Finds a row like the lookup procedure, without counting a lookup call and
  // regardless of the withholding switches.
  QEVProc FindProc(const char* iface, const char* method,
                   const char* procType) const;
  template <class Proc>
  Proc Find(const char* iface, const char* method, const char* procType) const {
    return reinterpret_cast<Proc>(FindProc(iface, method, procType));
  }
  bool HasInterface(const char* iface) const;
  // Interface names with at least one row, sorted.
  std::vector<std::string> Interfaces() const;
  // Interfaces registered by clients, through QEVRegisterProcAddress or
  // Register (not the host's own).
  std::vector<std::string> ClientInterfaces() const;
  uint32_t unregister_count() const;

  // Every text passed to QEVReportError, oldest first.
  std::vector<std::string> reports() const;
  void ClearReports();

  // The reports made on the calling thread, counted over the thread's life
  // and whatever broker received them, and the text of the latest ("" before
  // the first). A module reports on the thread of the published procedure
  // that fails, so a client that compares the count before and after a call
  // knows whether that call reported, also while other threads report
  // theirs. Kept in both modes; cost only on the failure path.
  static uint64_t thread_report_count();
  static const std::string& thread_last_report();

  // Counted as they come and go on a checked broker. A fast broker keeps no
  // counts: it finds them by walking its records and free lists, at a cost
  // proportional to what it has handed out, and the answer is exact only
  // while no other thread calls the broker.
  LiveCounts live() const;
  // Bytes that live objects occupy in the broker's own reserved ranges
  // rather than in malloc's heap: handle records (containers, streams,
  // atoms, errors, shared buffers) and, on a fast broker, the memory
  // service's pooled blocks, each at its record or slot size. Add it to
  // malloc's figures to measure what a document holds. Walks the records on
  // a checked broker; exact while no other thread calls the broker.
  int64_t pooled_bytes() const;
  // Uses of a dead or foreign handle since construction (or the last reset).
  // Checked brokers only: a fast broker detects nothing and answers 0.
  int64_t dead_handle_uses() const;
  void ResetDeadHandleUses();

  // Fault injection. Calls are counted per facility from construction;
  // FailNth(f, n) makes the n-th call from now fail (1-based), FailFrom(f, n)
  // every call from the n-th from now on. A typical out-of-memory loop:
  //   for (int n = 1;; ++n) {
  //     broker.FailNth(Facility::kMemory, n);
  //     bool ok = RunOperation();
  //     if (broker.faults_injected() == 0) break;  // ran without a fault
  //     broker.ClearFaults();
  //     ... check that the failed run cleaned up ...
  //   }
  // Checked brokers only: on a fast broker FailNth and FailFrom throw
  // std::logic_error, and calls() and faults_injected() answer 0.
  void FailNth(Facility facility, int64_t n);
  void FailFrom(Facility facility, int64_t n);
  void ClearFaults();  // also resets faults_injected()
  int64_t calls(Facility facility) const;
  // Calls made to fail since the last ClearFaults.
  int64_t faults_injected() const;

  // Call counters of the lookup procedure and of the container's GetMethod.
  // Checked brokers only: a fast broker answers 0.
  int64_t lookup_calls() const;
  int64_t get_method_calls() const;
  void ResetCallCounts();

  // Withholding switches, cleared by ClearWithholding; they work in both
  // modes.
  // The lookup answers null for the bootstrap procedure of that name.
  void WithholdBootstrap(const std::string& name);
  // The lookup (and GetMethod) answer null for every row (iface, method).
  void WithholdRow(const std::string& iface, const std::string& method);
  // Host streams answer GetMethod for that method name with null.
  void WithholdStreamMethod(const std::string& method);
  // The n-th QEVRegisterProcAddress call from now answers 0 and registers
  // nothing.
  void RefuseRegistration(int64_t n);
  void ClearWithholding();
  // QEVRegisterProcAddress calls since construction.
  int64_t registrations() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qevhost

#endif  // QEVHOST_BROKER_H_
