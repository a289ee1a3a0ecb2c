/*
 * Creates, tests and reads Unicode strings through g_unicode_string_route. Creation and the kind
 * test refresh the shared table; Get, GetOf and Length, which builds on Get, rely on that earlier
 * refresh.
 */
#include "handles/cpos_unicode_string.h"

#include <utility>

#include "handles/route.h"

namespace {

using NPOSObjectImpl::g_unicode_string_route;
using NPOSObjectImpl::POSUnicodeStringProcs;

QEVContainer NewUnicodeString(const uint16_t* units) {
  return g_unicode_string_route.New([&](POSUnicodeStringProcs procs) {
    return procs.NewPOSUnicodeString(units);
  });
}

}  // namespace

CPOSUnicodeString::CPOSUnicodeString(const CPOSObject& object, bool quiet)
    : CPOSUnicodeString(CPOSObject(object), quiet) {}

CPOSUnicodeString::CPOSUnicodeString(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  // Tests *this because the move into the base has already emptied `object`.
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSUnicodeString failed");
}

bool CPOSUnicodeString::IsKindOf(const CPOSObject& object) {
  return g_unicode_string_route.IsKind(
      POSUnicodeStringProcs::kIsPOSUnicodeString, object.Container());
}

CPOSUnicodeString::CPOSUnicodeString(const uint16_t* units)
    : CPOSObject(NewUnicodeString(units)) {}

const uint16_t* CPOSUnicodeString::Get() const {
  return g_unicode_string_route.Current().Get(Container());
}

const uint16_t* CPOSUnicodeString::GetOf(QEVContainer object) {
  return g_unicode_string_route.Current().Get(object);
}

// Counts afresh on each call, in time linear in the text. Units {0x41, 0x42, 0} give 2, and a
// surrogate pair also counts as 2.
uint32_t CPOSUnicodeString::Length() const {
  const uint16_t* units = Get();
  uint32_t length = 0;
  // A null from Get() reads as length 0.
  if (units != nullptr) {
    while (units[length] != 0) ++length;
  }
  return length;
}
