/*
 * Creates, tests and reads byte strings through g_string_route, where creation and the kind test
 * refresh the shared procedure table and the readers use it as last left.
 */
#include "handles/cpos_string.h"

#include <utility>

#include "handles/route.h"

namespace {

using NPOSObjectImpl::g_string_route;
using NPOSObjectImpl::POSStringProcs;

QEVContainer NewString(const char* text) {
  return g_string_route.New(
      [&](POSStringProcs procs) { return procs.NewPOSString(text); });
}

}  // namespace

// The copy takes the move, so the caller's handle keeps its reference.
CPOSString::CPOSString(const CPOSObject& object, bool quiet)
    : CPOSString(CPOSObject(object), quiet) {}

CPOSString::CPOSString(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSString failed");
}

bool CPOSString::IsKindOf(const CPOSObject& object) {
  return g_string_route.IsKind(POSStringProcs::kIsPOSString,
                               object.Container());
}

CPOSString::CPOSString(const char* text) : CPOSObject(NewString(text)) {}

const char* CPOSString::Get() const {
  return g_string_route.Current().Get(Container());
}

// Refreshes nothing: before the route's first refresh, Current() raises.
const char* CPOSString::GetOf(QEVContainer object) {
  return g_string_route.Current().Get(object);
}
