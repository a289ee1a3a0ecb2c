#include "handles/cpos_string.h"

#include <utility>

#include "handles/class_wide_table.h"
#include "handles/own_kind_tests.h"
#include "handles/own_procs.h"
#include "handles/pos_proc_views.h"

namespace {

using NPOSObjectImpl::POSStringProcs;

NPOSObjectImpl::ClassWideTable<POSStringProcs> g_table(POS_STRING_INTERFACE);

QEVContainer NewString(const char* text) {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs == nullptr ? nullptr : POSStringProcs(procs).NewPOSString(text);
}

}  // namespace

CPOSString::CPOSString(const CPOSObject& object, bool quiet)
    : CPOSString(CPOSObject(object), quiet) {}

CPOSString::CPOSString(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSString failed");
}

bool CPOSString::IsKindOf(const CPOSObject& object) {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs != nullptr &&
         POSStringProcs(procs).IsPOSString(object.Container()) != 0;
}

bool CPOSString::KindTestIsOwn() {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs != nullptr &&
         POSStringProcs(procs).At(POSStringProcs::kIsPOSString) ==
             NPOSObjectImpl::ownIsPOSString;
}

bool CPOSString::ReadsAreOwn() {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  if (procs == nullptr) return false;
  const POSStringProcs view(procs);
  return view.At(POSStringProcs::kIsPOSString) ==
             NPOSObjectImpl::ownIsPOSString &&
         view.At(POSStringProcs::kGet) == NPOSObjectImpl::ownStringGet;
}

CPOSString::CPOSString(const char* text) : CPOSObject(NewString(text)) {}

const char* CPOSString::Get() const {
  return g_table.Current().Get(Container());
}

const char* CPOSString::GetOf(QEVContainer object) {
  return g_table.Current().Get(object);
}
