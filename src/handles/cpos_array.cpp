#include "handles/cpos_array.h"

#include <utility>

#include "handles/class_wide_table.h"
#include "handles/own_kind_tests.h"
#include "handles/own_procs.h"
#include "handles/pos_proc_views.h"

namespace {

using NPOSObjectImpl::POSArrayProcs;

NPOSObjectImpl::ClassWideTable<POSArrayProcs> g_table(POS_ARRAY_INTERFACE);

QEVContainer NewArray() {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs == nullptr ? nullptr : POSArrayProcs(procs).NewPOSArray();
}

}  // namespace

CPOSArray::CPOSArray(const CPOSObject& object, bool quiet)
    : CPOSArray(CPOSObject(object), quiet) {}

CPOSArray::CPOSArray(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSArray failed");
}

bool CPOSArray::IsKindOf(const CPOSObject& object) {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs != nullptr &&
         POSArrayProcs(procs).IsPOSArray(object.Container()) != 0;
}

bool CPOSArray::KindTestIsOwn() {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs != nullptr &&
         POSArrayProcs(procs).At(POSArrayProcs::kIsPOSArray) ==
             NPOSObjectImpl::ownIsPOSArray;
}

bool CPOSArray::ElementReadsAreOwn() {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  if (procs == nullptr) return false;
  const POSArrayProcs view(procs);
  return view.At(POSArrayProcs::kCount) == NPOSObjectImpl::ownArrayCount &&
         view.At(POSArrayProcs::kGetAt) == NPOSObjectImpl::ownArrayGetAt;
}

CPOSArray::CPOSArray() : CPOSObject(NewArray()) {}

uint32_t CPOSArray::Count() const {
  return g_table.Current().Count(Container());
}

void CPOSArray::Append(const CPOSObject& element) const {
  g_table.Current().Append(Container(), element.Container());
}

void CPOSArray::Append(CPOSObject&& element) const {
  const POSArrayProcs procs = g_table.Current();
  if (procs.At(POSArrayProcs::kAppend) == NPOSObjectImpl::ownAppend) {
    NPOSObjectImpl::AppendMoved(Container(), std::move(element));
  } else {
    procs.Append(Container(), element.Container());
  }
}

QEVContainer CPOSArray::PeekAt(uint32_t index) const {
  return g_table.Current().GetAt(Container(), index);
}

CPOSObject CPOSArray::GetAt(uint32_t index, bool quiet) const {
  QEVContainer element = g_table.Current().GetAt(Container(), index);
  if (element != nullptr) return CPOSObject(element);
  if (!quiet) {
    throw QEV_T_MT::POSException("CPOSArray::GetAt subscript failed");
  }
  return CPOSObject();
}
