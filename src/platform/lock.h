// The lock that guards one list of cached method tables. Every platform
// supplies it in src/platform/<platform>/: a native lock type (native_lock.h)
// and the definitions below (lock.cpp).
#ifndef QEV_PLATFORM_LOCK_H_
#define QEV_PLATFORM_LOCK_H_

#include <cstdint>

#if defined(_WIN32)
#include "platform/win32/native_lock.h"
#else
#include "platform/posix/native_lock.h"
#endif

namespace qev_platform {

// Sets the spin count of a native lock, with the system's own calling
// convention. Systems that have no such function give none:
// FindSpinCountSetter answers null.
using SpinCountSetter = NativeSpinCountSetter;

// Looks the system's spin-count function up; null when it is missing. Each
// call looks it up again: callers remember the answer.
SpinCountSetter FindSpinCountSetter();

// A non-recursive mutual-exclusion lock. Not copyable.
class Lock {
 public:
  Lock();
  ~Lock();

  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Enter();
  void Leave();

  // Applies spinCount through setter; does nothing when setter is null.
  void SetSpinCount(SpinCountSetter setter, uint32_t spinCount);

  // The system's lock, for tests that look at what the system keeps in it.
  const NativeLock& Native() const { return native_; }

 private:
  NativeLock native_;
};

// Holds a Lock from construction to destruction.
class LockGuard {
 public:
  explicit LockGuard(Lock& lock) : lock_(lock) { lock_.Enter(); }
  ~LockGuard() { lock_.Leave(); }

  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  Lock& lock_;
};

}  // namespace qev_platform

#endif  // QEV_PLATFORM_LOCK_H_
