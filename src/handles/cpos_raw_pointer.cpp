#include "handles/cpos_raw_pointer.h"

#include <utility>

#include "handles/route.h"

namespace {

using NPOSObjectImpl::g_raw_pointer_route;
using NPOSObjectImpl::POSRawPointerProcs;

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
  return g_raw_pointer_route.IsKind(POSRawPointerProcs::kIsPOSRawPointer,
                                    object.Container());
}

void* CPOSRawPointer::GetRawPointer() const {
  return g_raw_pointer_route.Current().GetRawPointer(Container());
}

CPOSQEVObjRef::CPOSQEVObjRef(const CPOSObject& object, bool quiet)
    : CPOSQEVObjRef(CPOSObject(object), quiet) {}

CPOSQEVObjRef::CPOSQEVObjRef(CPOSObject&& object, bool quiet)
    : CPOSRawPointer(std::move(object), quiet,
                     "downcast from CPOSObject to CPOSQEVObjRef failed") {}
