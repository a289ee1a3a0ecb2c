// A procedure table acquired from the broker, kept current with the broker's
// unregister counter.
#ifndef QEV_RUNTIME_INTERFACE_CACHE_H_
#define QEV_RUNTIME_INTERFACE_CACHE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/broker.h"
#include "runtime/errors.h"
#include "runtime/proc_table.h"

namespace QEV_T_MT {

// The table of one interface with the counter value at which it was last
// filled successfully (0: never). Every fetch compares that value with the
// broker's counter and refills all rows when the counter has moved; a current
// table is answered without any call into the broker. Meant to be a static
// object; thread-safe without a lock: two threads that find it stale both
// refill it with the same procedures (the slots are atomic), and the counter
// value is stored after the slots (release) and compared before they are
// used (acquire), so a thread that finds the table current sees its slots.
//
//   static const QEVProcName kRows[] = {POS_DICT_METHODS(QEV_PROC_NAME_ROW)};
//   static QEVInterfaceCache<std::size(kRows)> cache(kIface, kRows);
//   if (const QEVProcSlot* procs = cache.Get()) ...
template <size_t N>
class QEVInterfaceCache {
 public:
  constexpr QEVInterfaceCache(const char* iface, const QEVProcName (&rows)[N])
      : iface_(iface), rows_(rows) {}

  QEVInterfaceCache(const QEVInterfaceCache&) = delete;
  QEVInterfaceCache& operator=(const QEVInterfaceCache&) = delete;

  // The current table, or null when it cannot be had; then the first slot is
  // cleared and the next fetch tries again. While acquisition is strict and a
  // lookup procedure is stored, a missing procedure raises the empty-message
  // "QEV" error instead.
  const QEVProcSlot* Get() {
    if (Fetch()) return procs_;
    // The first slot, written as *procs_: GCC 12 with the sanitizers warns
    // of an out-of-bounds store (array-bounds) at procs_[0].
    StoreSlot(*procs_, nullptr);
    return nullptr;
  }

  // The current table; raises "Missing Interface" (component "QEV") when it
  // cannot be had.
  const QEVProcSlot* Require() {
    if (!Fetch()) ThrowMissingInterface();
    return procs_;
  }

  // The slots as they are, without a fetch.
  QEVProcSlot* Slots() { return procs_; }
  uint32_t AcquiredAt() const {
    return acquired_at_.load(std::memory_order_acquire);
  }

 private:
  // Refills the table unless it is current; false when a row is missing,
  // leaving the table stale.
  bool Fetch() {
    uint32_t counter = UnregisterCounter();
    const uint32_t acquiredAt = acquired_at_.load(std::memory_order_acquire);
    if (acquiredAt != 0 && counter == acquiredAt) return true;
    if (!QEVAcquireProcs(rows_, N, iface_, procs_)) return false;
    acquired_at_.store(counter, std::memory_order_release);
    return true;
  }

  const char* iface_;
  const QEVProcName* rows_;
  QEVProcSlot procs_[N] = {};
  std::atomic<uint32_t> acquired_at_{0};
};

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_INTERFACE_CACHE_H_
