// Rows of the tables that cross the broker, and typed access to acquired
// procedure tables.
//
// A registration table is an array of QEVProcEntry; an acquisition table an
// array of QEVProcName. An acquired table is an array of QEVProcSlot with one
// slot per acquisition row, in row order; callers reach a procedure by
// position. Slots are atomic: a table is refilled in place (with the same
// procedures, or with what the broker answers after an unregistration) while
// other threads call through it, so every access is an atomic load or store,
// relaxed (a plain move on common processors). A procedure is code, which
// needs no ordering; the caches publish their fills with acquire and release
// on their own counters.
#ifndef QEV_RUNTIME_PROC_TABLE_H_
#define QEV_RUNTIME_PROC_TABLE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "qev/types.h"

namespace QEV_T_MT {

// One slot of an acquired table.
using QEVProcSlot = std::atomic<QEVProc>;

// The procedure in a slot, and storing one: relaxed atomic accesses, safe
// from any thread while others refill or call through the table.
inline QEVProc LoadSlot(const QEVProcSlot& slot) {
  return slot.load(std::memory_order_relaxed);
}
inline void StoreSlot(QEVProcSlot& slot, QEVProc proc) {
  slot.store(proc, std::memory_order_relaxed);
}

// One row of a registration table: a published procedure.
struct QEVProcEntry {
  const char* method;
  const char* procType;
  QEVProc proc;
};

// One row of an acquisition table.
struct QEVProcName {
  const char* method;
  const char* procType;
};

// Registers every row under iface with QEVRegisterProcAddress, in row order.
// Stops at the first refusal and answers false; rows registered before it
// stay registered.
bool QEVRegisterProcs(const QEVProcEntry* table, size_t count,
                      const char* iface);

// Looks the rows up from the last to the first, storing each answer (null
// included) in its slot of outProcs. A missing procedure answers false and
// leaves the slots of the rows before it untouched; once acquisition is
// strict (after the bootstrap) it raises the empty-message "QEV" error
// instead. Without a lookup procedure (after termination) every answer is
// null.
bool QEVAcquireProcs(const QEVProcName* table, size_t count, const char* iface,
                     QEVProcSlot* outProcs);

}  // namespace QEV_T_MT

// Builds the QEVProcName rows of an X-macro row list of include/qev:
//   static const QEV_T_MT::QEVProcName kRows[] = {
//       POS_NUMBER_METHODS(QEV_PROC_NAME_ROW)};
#define QEV_PROC_NAME_ROW(method, procType, ctype) {#method, procType},

// Builds the QEVProcEntry rows of an X-macro row list from the procedures
// named after the methods in the enclosing scope; the cast checks each
// procedure against its row's procedure type:
//   const QEV_T_MT::QEVProcEntry kProcs[] = {
//       POS_STREAMER_METHODS(QEV_PROC_ENTRY_ROW)};
#define QEV_PROC_ENTRY_ROW(method, procType, ctype) \
  {#method, procType, reinterpret_cast<QEVProc>(static_cast<ctype>(&method))},

// The number of rows of an X-macro row list, as a constant expression.
#define QEV_PROC_ROW_COUNT(METHODS) (0 METHODS(QEV_PROC_COUNT_ROW_))
#define QEV_PROC_COUNT_ROW_(method, procType, ctype) +1

// Defines ClassName, a typed view of an acquired table whose rows are the
// X-macro list METHODS: ClassName(procs).Method(args...) calls the slot of
// row Method with its own procedure type, ClassName::k##Method is the row's
// position, ClassName::kRowNames the rows as an acquisition table, and
// At(row) the procedure in a slot. A view does not own
// the slots; it sees refills at once. Construct it only on a table with
// every slot filled. Thread-safe as the slots are.
#define QEV_DEFINE_PROC_VIEW(ClassName, METHODS)                              \
  class ClassName {                                                           \
   public:                                                                    \
    enum Row : size_t { METHODS(QEV_PROC_VIEW_ROW_) kRowCount };              \
    [[maybe_unused]] static constexpr QEV_T_MT::QEVProcName kRowNames[] = {   \
        METHODS(QEV_PROC_NAME_ROW)};                                          \
    explicit ClassName(const QEV_T_MT::QEVProcSlot* procs) : procs_(procs) {} \
    const QEV_T_MT::QEVProcSlot* Procs() const { return procs_; }             \
    QEVProc At(Row row) const { return QEV_T_MT::LoadSlot(procs_[row]); }     \
    METHODS(QEV_PROC_VIEW_CALL_)                                              \
                                                                              \
   private:                                                                   \
    const QEV_T_MT::QEVProcSlot* procs_;                                      \
  };

#define QEV_PROC_VIEW_ROW_(method, procType, ctype) k##method,
#define QEV_PROC_VIEW_CALL_(method, procType, ctype)                       \
  template <class... Args>                                                 \
  auto method(Args&&... args) const {                                      \
    return reinterpret_cast<ctype>(QEV_T_MT::LoadSlot(procs_[k##method]))( \
        std::forward<Args>(args)...);                                      \
  }

#endif  // QEV_RUNTIME_PROC_TABLE_H_
