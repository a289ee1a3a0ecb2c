/*
 * Carries whole procedure tables across the broker one row at a time, through the procedures that
 * BootstrapProcs supplies. Registration walks its table forwards and acquisition walks backwards;
 * both give up at the first failure and undo nothing.
 */
#include "runtime/proc_table.h"

#include "runtime/broker.h"
#include "runtime/errors.h"

namespace QEV_T_MT {

bool QEVRegisterProcs(const QEVProcEntry* table, size_t count,
                      const char* iface) {
  QEVRegisterProcAddressProc registerProc =
      BootstrapProcs().register_proc_address;
  if (registerProc == nullptr) return false;
  for (size_t i = 0; i < count; ++i) {
    const QEVProcEntry& row = table[i];
    if (registerProc(iface, row.method, row.procType, row.proc) == 0) {
      return false;
    }
  }
  return true;
}

bool QEVAcquireProcs(const QEVProcName* table, size_t count, const char* iface,
                     QEVProcSlot* outProcs) {
  const QEVBootstrapProcs& broker = BootstrapProcs();
  QEVLookupProc lookup = broker.lookup;
  // The test reads i before lowering it, so 3 rows are visited as 2, 1, 0 and a count of 0 runs
  // nothing.
  for (size_t i = count; i-- > 0;) {
    const QEVProcName& row = table[i];
    QEVProc proc =
        lookup != nullptr ? lookup(iface, row.method, row.procType) : nullptr;
    // Without a lookup procedure nothing can be had: that is an answer, not
    // a fault of the broker.
    if (proc == nullptr && lookup != nullptr && broker.strict_acquisition) {
      ThrowMissingProc();
    }
    // Null is stored too, so a missing procedure clears what its slot held; the strict raise above
    // comes earlier and leaves the slot as it was.
    StoreSlot(outProcs[i], proc);
    if (proc == nullptr) return false;
  }
  return true;
}

}  // namespace QEV_T_MT
