// ClassWideTable: the procedure table that all handles of one class share.
// Every constructor of the class refreshes it (fetching it again when the
// broker has unregistered something since); the other methods call through
// it as the last constructor left it. Thread-safe without a lock: the table
// is an interface cache (atomic slots, refilled in place), and the pointer
// to it is atomic and stored only when it changes (null after a failed
// fetch, the cache's slots after a successful one), so that the handles that
// threads make at once do not all write one shared word.
#ifndef QEV_HANDLES_CLASS_WIDE_TABLE_H_
#define QEV_HANDLES_CLASS_WIDE_TABLE_H_

#include <atomic>
#include <cstddef>

#include "runtime/errors.h"
#include "runtime/interface_cache.h"
#include "runtime/proc_table.h"

namespace NPOSObjectImpl {

// View is the QEV_DEFINE_PROC_VIEW class of the interface's rows.
template <class View>
class ClassWideTable {
 public:
  static constexpr size_t kRows = View::kRowCount;

  // The table of iface, acquired with the rows of View.
  explicit ClassWideTable(const char* iface) : cache_(iface, View::kRowNames) {}

  // The current table, or null when it cannot be had.
  const QEV_T_MT::QEVProcSlot* Refresh() {
    const QEV_T_MT::QEVProcSlot* procs = cache_.Get();
    if (procs_.load(std::memory_order_relaxed) != procs) {
      procs_.store(procs, std::memory_order_release);
    }
    return procs;
  }
  // The table as the last refresh left it; raises "Missing Interface" when
  // that refresh found none.
  View Current() const {
    const QEV_T_MT::QEVProcSlot* procs = procs_.load(std::memory_order_acquire);
    if (procs == nullptr) QEV_T_MT::ThrowMissingInterface();
    return View(procs);
  }

 private:
  QEV_T_MT::QEVInterfaceCache<kRows> cache_;
  std::atomic<const QEV_T_MT::QEVProcSlot*> procs_{nullptr};
};

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_CLASS_WIDE_TABLE_H_
