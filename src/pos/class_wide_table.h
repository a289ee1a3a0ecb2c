// ClassWideTable: the procedure table that all handles of one class share.
// Every constructor of the class refreshes it (fetching it again when the
// broker has unregistered something since); the other methods call through
// it as the last constructor left it. Not locked: a refresh overwrites the
// table in place with the procedures the broker answers now.
#ifndef QEV_POS_CLASS_WIDE_TABLE_H_
#define QEV_POS_CLASS_WIDE_TABLE_H_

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

  ClassWideTable(const char* iface, const QEV_T_MT::QEVProcName (&rows)[kRows])
      : cache_(iface, rows) {}

  // The current table, or null when it cannot be had.
  const QEVProc* Refresh() { return procs_ = cache_.Get(); }
  // The table as the last refresh left it; raises "Missing Interface" when
  // that refresh found none.
  View Current() const {
    if (procs_ == nullptr) QEV_T_MT::ThrowMissingInterface();
    return View(procs_);
  }

 private:
  QEV_T_MT::QEVInterfaceCache<kRows> cache_;
  const QEVProc* procs_ = nullptr;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_CLASS_WIDE_TABLE_H_
