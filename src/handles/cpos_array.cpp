#include "handles/cpos_array.h"

#include <utility>

#include "handles/route.h"

namespace {

using NPOSObjectImpl::g_array_route;
using NPOSObjectImpl::POSArrayProcs;
using NPOSObjectImpl::RowBit;

QEVContainer NewArray() {
  return g_array_route.New(
      [&](POSArrayProcs procs) { return procs.NewPOSArray(); });
}

}  // namespace

CPOSArray::CPOSArray(const CPOSObject& object, bool quiet)
    : CPOSArray(CPOSObject(object), quiet) {}

CPOSArray::CPOSArray(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  // The base has already taken over the reference, so the test must look at *this; `object` has
  // been moved from by now.
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSArray failed");
}

bool CPOSArray::IsKindOf(const CPOSObject& object) {
  return g_array_route.IsKind(POSArrayProcs::kIsPOSArray, object.Container());
}

CPOSArray::CPOSArray() : CPOSObject(NewArray()) {}

uint32_t CPOSArray::Count() const {
  return g_array_route.Current().Count(Container());
}

void CPOSArray::Append(const CPOSObject& element) const {
  g_array_route.Current().Append(Container(), element.Container());
}

void CPOSArray::Append(CPOSObject&& element) const {
  const POSArrayProcs procs = g_array_route.Current();
  if (g_array_route.IsOwn(RowBit<POSArrayProcs>(POSArrayProcs::kAppend))) {
    NPOSObjectImpl::AppendMoved(Container(), std::move(element),
                                NPOSObjectImpl::OwnFailure::kReported);
  } else {
    procs.Append(Container(), element.Container());
  }
}

QEVContainer CPOSArray::PeekAt(uint32_t index) const {
  return g_array_route.Current().GetAt(Container(), index);
}

CPOSObject CPOSArray::GetAt(uint32_t index, bool quiet) const {
  QEVContainer element = g_array_route.Current().GetAt(Container(), index);
  if (element != nullptr) return CPOSObject(element);
  if (!quiet) {
    throw QEV_T_MT::POSException("CPOSArray::GetAt subscript failed");
  }
  return CPOSObject();
}
