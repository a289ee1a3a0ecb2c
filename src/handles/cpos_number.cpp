/*
 * Makes and reads number objects through one procedure table shared by the class. Constructors and
 * kind tests refresh it; the two readers call through it as last refreshed.
 */
#include "handles/cpos_number.h"

#include <utility>

#include "handles/class_wide_table.h"
#include "handles/own_kind_tests.h"
#include "handles/pos_proc_views.h"

namespace {

using NPOSObjectImpl::POSNumberProcs;

NPOSObjectImpl::ClassWideTable<POSNumberProcs> g_table(POS_NUMBER_INTERFACE);

QEVContainer NewNumber(double value) {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs == nullptr ? nullptr : POSNumberProcs(procs).NewPOSNumber(value);
}

}  // namespace

CPOSNumber::CPOSNumber(const CPOSObject& object, bool quiet)
    : CPOSNumber(CPOSObject(object), quiet) {}

CPOSNumber::CPOSNumber(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSNumber failed");
}

bool CPOSNumber::IsKindOf(const CPOSObject& object) {
  // A missing table counts as "not a number", so a quiet narrowing gives an empty handle and the
  // other raises the downcast message.
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs != nullptr &&
         POSNumberProcs(procs).IsPOSNumber(object.Container()) != 0;
}

bool CPOSNumber::KindTestIsOwn() {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs != nullptr &&
         POSNumberProcs(procs).At(POSNumberProcs::kIsPOSNumber) ==
             NPOSObjectImpl::ownIsPOSNumber;
}

CPOSNumber::CPOSNumber(double value) : CPOSObject(NewNumber(value)) {}

double CPOSNumber::Get() const { return g_table.Current().Get(Container()); }

// Needs an earlier constructor or IsKindOf call to have filled the table, else "Missing Interface"
// is raised; the kind of `object` is not tested here.
double CPOSNumber::GetOf(QEVContainer object) {
  return g_table.Current().Get(object);
}
