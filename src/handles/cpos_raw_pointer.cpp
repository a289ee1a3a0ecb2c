/*
 * Narrows general handles to raw-pointer handles through one class-wide table. Both classes end in
 * the same protected constructor and kind test, and differ only in the failure message they pass.
 */
#include "handles/cpos_raw_pointer.h"

#include <utility>

#include "handles/class_wide_table.h"
#include "handles/pos_proc_views.h"

namespace {

using NPOSObjectImpl::POSRawPointerProcs;

NPOSObjectImpl::ClassWideTable<POSRawPointerProcs> g_table(
    POS_RAW_POINTER_INTERFACE);

}  // namespace

CPOSRawPointer::CPOSRawPointer(const CPOSObject& object, bool quiet)
    : CPOSRawPointer(CPOSObject(object), quiet) {}

CPOSRawPointer::CPOSRawPointer(CPOSObject&& object, bool quiet)
    : CPOSRawPointer(std::move(object), quiet,
                     "downcast from CPOSObject to CPOSRawPointer failed") {}

CPOSRawPointer::CPOSRawPointer(CPOSObject&& object, bool quiet,
                               const char* message)
    : CPOSObject(std::move(object)) {
  // Tests the base just built, because the source was emptied by the move. On a mismatch the
  // reference is released, so the source does not get it back.
  Narrow(IsKindOf(*this), quiet, message);
}

bool CPOSRawPointer::IsKindOf(const CPOSObject& object) {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs != nullptr &&
         POSRawPointerProcs(procs).IsPOSRawPointer(object.Container()) != 0;
}

void* CPOSRawPointer::GetRawPointer() const {
  // Every narrowing has already refreshed the table through IsKindOf, so the current one is used.
  return g_table.Current().GetRawPointer(Container());
}

CPOSQEVObjRef::CPOSQEVObjRef(const CPOSObject& object, bool quiet)
    : CPOSQEVObjRef(CPOSObject(object), quiet) {}

CPOSQEVObjRef::CPOSQEVObjRef(CPOSObject&& object, bool quiet)
    : CPOSRawPointer(std::move(object), quiet,
                     "downcast from CPOSObject to CPOSQEVObjRef failed") {}
