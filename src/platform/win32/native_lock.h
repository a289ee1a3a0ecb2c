// The Windows lock behind qev_platform::Lock: a critical section, declared
// here with the layout of the system's CRITICAL_SECTION so that the module's
// headers need no system header (lock.cpp checks that the two agree), and the
// system's function that sets its spin count, a stdcall procedure.
#ifndef QEV_PLATFORM_WIN32_NATIVE_LOCK_H_
#define QEV_PLATFORM_WIN32_NATIVE_LOCK_H_

#include <cstdint>

namespace qev_platform {

struct NativeLock {
  void* debugInfo;
  long lockCount;
  long recursionCount;
  void* owningThread;
  void* lockSemaphore;
  uintptr_t spinCount;
};

using NativeSpinCountSetter = unsigned long(__stdcall*)(NativeLock* lock,
                                                        unsigned long spinCount);

}  // namespace qev_platform

#endif  // QEV_PLATFORM_WIN32_NATIVE_LOCK_H_
