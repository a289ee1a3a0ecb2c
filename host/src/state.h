// Everything a live broker owns, reached by the C procedures through the one
// installed State.
#ifndef QEVHOST_SRC_STATE_H_
#define QEVHOST_SRC_STATE_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "atom_table.h"
#include "handle_arena.h"
#include "memory_pool.h"
#include "qevhost/broker.h"
#include "records.h"
#include "registry.h"

namespace qevhost {

class HostStream;
struct ContainerExtras;

// The kinds of host streams; each has its own signature.
enum class StreamKind {
  kMemory,
  kBuffer,
  kFile,
  kClientSimple,
  kClientRewindable,
  kClientPositionable,
};
constexpr int kStreamKinds = 6;

// Calls to one facility, and which of them fail.
class FaultPoint {
 public:
  // Counts a call; true when it must fail.
  bool Fails(std::atomic<int64_t>* injected) {
    const int64_t n = calls_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n == fail_at_.load(std::memory_order_relaxed) ||
        n >= fail_from_.load(std::memory_order_relaxed)) {
      injected->fetch_add(1, std::memory_order_relaxed);
      return true;
    }
    return false;
  }
  void FailNth(int64_t n) { fail_at_.store(calls() + n); }
  void FailFrom(int64_t n) { fail_from_.store(calls() + n); }
  void Clear() {
    fail_at_.store(INT64_MAX);
    fail_from_.store(INT64_MAX);
  }
  int64_t calls() const { return calls_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> calls_{0};
  std::atomic<int64_t> fail_at_{INT64_MAX};
  std::atomic<int64_t> fail_from_{INT64_MAX};
};

// Live objects held by clients.
struct LiveCounters {
  std::atomic<int64_t> containers{0};
  std::atomic<int64_t> errors{0};
  std::atomic<int64_t> shared_buffers{0};
  std::atomic<int64_t> memory_blocks{0};
  std::atomic<int64_t> memory_bytes{0};
  std::atomic<int64_t> streams{0};
};

// The withholding switches; `any` is read first so that the sets are looked
// at only while a switch is on.
struct Withholding {
  std::atomic<bool> any{false};
  mutable std::mutex mutex;
  std::set<std::string, std::less<>> bootstrap;
  std::set<std::string> rows;  // RowName(iface, method)
  std::set<std::string, std::less<>> stream_methods;

  static std::string RowName(std::string_view iface, std::string_view method);
  bool Row(std::string_view iface, std::string_view method) const;
  bool StreamMethod(std::string_view method) const;
};

struct Broker::State {
  explicit State(BrokerMode mode);
  ~State();

  // A use of a dead or foreign handle was detected.
  void DeadHandleUse() {
    if (checked) dead_handle_uses.fetch_add(1, std::memory_order_relaxed);
  }
  bool Fails(Facility facility) {
    return checked &&
           faults[static_cast<int>(facility)].Fails(&faults_injected);
  }
  // Moves a live counter of a checked broker.
  void Count(std::atomic<int64_t>& counter, int64_t delta) {
    if (checked) counter.fetch_add(delta, std::memory_order_relaxed);
  }
  void CountCall(std::atomic<int64_t>& counter) { Count(counter, 1); }

  // The live counts of a fast broker, found by walking its records.
  LiveCounts WalkLive() const;

  // The live record at `handle`, or null. A fast broker trusts the handle
  // and answers it as the record (null for null).
  ErrorRecord* FindError(const void* handle) const;
  BufferRecord* FindBuffer(const void* handle) const;
  // The live container (or stream) at `handle`, or null.
  ContainerRecord* FindContainer(const void* handle) const;

  // Read once per call by every procedure: whether handles are checked and
  // the instrumentation is on (BrokerMode::kChecked).
  const bool checked;

  AtomTable atoms;
  HandleArena<ErrorRecord> error_arena;
  HandleArena<BufferRecord> buffer_arena;
  HandleArena<ContainerRecord> container_arena;
  Registry registry;
  // The memory service's small blocks, on a fast broker only.
  std::unique_ptr<MemoryPool> memory_pool;

  LiveCounters live;
  std::atomic<int64_t> dead_handle_uses{0};
  FaultPoint faults[5];
  std::atomic<int64_t> faults_injected{0};
  std::atomic<int64_t> lookup_calls{0};
  std::atomic<int64_t> get_method_calls{0};
  std::atomic<int64_t> registrations{0};
  std::atomic<int64_t> refuse_registration_at{INT64_MAX};
  Withholding withholding;

  std::mutex reports_mutex;
  std::vector<std::string> reports;

  // What containers have beyond their records (containers.h), for the few
  // that have more; under extras_mutex.
  mutable std::mutex extras_mutex;
  std::unordered_map<const ContainerRecord*, std::unique_ptr<ContainerExtras>>
      extras;

  ErrorRecord* core_errors[2] = {nullptr, nullptr};
  AtomRecord* stream_impl_name = nullptr;
  AtomRecord* stream_signatures[kStreamKinds] = {};
};

// The installed state, or null when no broker is alive.
Broker::State* CurrentState();

}  // namespace qevhost

#endif  // QEVHOST_SRC_STATE_H_
