/*
 * Runs the lock on a CRITICAL_SECTION that lives in the storage of a NativeLock. The static
 * assertions compare size, alignment and spin-count position at compile time, and Section then
 * converts the pointer for the system calls. The spin-count function is looked up at run time and
 * handed back to SetSpinCount by the caller.
 */
#include "platform/lock.h"

#include <stddef.h>

#include <type_traits>

#include <windows.h>

namespace qev_platform {
namespace {

static_assert(sizeof(NativeLock) == sizeof(CRITICAL_SECTION),
              "NativeLock must have the size of CRITICAL_SECTION");
static_assert(alignof(NativeLock) == alignof(CRITICAL_SECTION),
              "NativeLock must have the alignment of CRITICAL_SECTION");
static_assert(offsetof(NativeLock, spinCount) ==
                  offsetof(CRITICAL_SECTION, SpinCount),
              "NativeLock::spinCount must be CRITICAL_SECTION::SpinCount");
// SpinCountSetter is SetCriticalSectionSpinCount's type with NativeLock in
// place of CRITICAL_SECTION.
static_assert(std::is_same<decltype(&SetCriticalSectionSpinCount),
                           DWORD(WINAPI*)(CRITICAL_SECTION*, DWORD)>::value &&
                  std::is_same<DWORD, unsigned long>::value,
              "SetCriticalSectionSpinCount must match SpinCountSetter");

// The system may keep the section's address, so the lock must stay where it was initialised; Lock
// is not copyable for that reason too.
CRITICAL_SECTION* Section(NativeLock* lock) {
  return reinterpret_cast<CRITICAL_SECTION*>(lock);
}

}  // namespace

SpinCountSetter FindSpinCountSetter() {
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  if (kernel == nullptr) return nullptr;
  // A failed lookup stays null through both casts, and SetSpinCount accepts that.
  return reinterpret_cast<SpinCountSetter>(reinterpret_cast<void*>(
      GetProcAddress(kernel, "SetCriticalSectionSpinCount")));
}

Lock::Lock() { InitializeCriticalSection(Section(&native_)); }

Lock::~Lock() { DeleteCriticalSection(Section(&native_)); }

void Lock::Enter() { EnterCriticalSection(Section(&native_)); }

void Lock::Leave() { LeaveCriticalSection(Section(&native_)); }

void Lock::SetSpinCount(SpinCountSetter setter, uint32_t spinCount) {
  if (setter != nullptr) setter(&native_, spinCount);
}

}  // namespace qev_platform
