/*
 * Creates, recognises and reads 16-bit string objects through one class-wide table, which creation
 * and kind tests refresh and the readers then use as it stands.
 */
#include "handles/cpos_unicode_string.h"

#include <utility>

#include "handles/class_wide_table.h"
#include "handles/pos_proc_views.h"

namespace {

using NPOSObjectImpl::POSUnicodeStringProcs;

NPOSObjectImpl::ClassWideTable<POSUnicodeStringProcs> g_table(
    POS_UNICODE_STRING_INTERFACE);

QEVContainer NewUnicodeString(const uint16_t* units) {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  // A null answer makes the adopting base constructor raise "invalid container".
  return procs == nullptr
             ? nullptr
             : POSUnicodeStringProcs(procs).NewPOSUnicodeString(units);
}

}  // namespace

CPOSUnicodeString::CPOSUnicodeString(const CPOSObject& object, bool quiet)
    : CPOSUnicodeString(CPOSObject(object), quiet) {}

CPOSUnicodeString::CPOSUnicodeString(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  // The kind test runs on the reference already moved into this handle; a mismatch releases it.
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSUnicodeString failed");
}

bool CPOSUnicodeString::IsKindOf(const CPOSObject& object) {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  return procs != nullptr && POSUnicodeStringProcs(procs).IsPOSUnicodeString(
                                 object.Container()) != 0;
}

CPOSUnicodeString::CPOSUnicodeString(const uint16_t* units)
    : CPOSObject(NewUnicodeString(units)) {}

const uint16_t* CPOSUnicodeString::Get() const {
  return g_table.Current().Get(Container());
}

const uint16_t* CPOSUnicodeString::GetOf(QEVContainer object) {
  return g_table.Current().Get(object);
}

// Scans the units on each call. The units 0x41, 0x42, 0 give 2, a surrogate pair counts as 2, and
// null units give 0.
uint32_t CPOSUnicodeString::Length() const {
  const uint16_t* units = Get();
  uint32_t length = 0;
  if (units != nullptr) {
    while (units[length] != 0) ++length;
  }
  return length;
}
