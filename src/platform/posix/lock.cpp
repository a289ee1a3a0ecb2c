/*
 * Keeps the lock in a default pthread mutex and aborts the process when initialising or locking it
 * fails, because neither the constructor nor Enter returns an error.
 */
#include "platform/lock.h"

#include <cstdlib>

namespace qev_platform {

// POSIX mutexes have no spin count.
SpinCountSetter FindSpinCountSetter() { return nullptr; }

Lock::Lock() {
  if (pthread_mutex_init(&native_, nullptr) != 0) std::abort();
}

Lock::~Lock() { pthread_mutex_destroy(&native_); }

void Lock::Enter() {
  if (pthread_mutex_lock(&native_) != 0) std::abort();
}

void Lock::Leave() { pthread_mutex_unlock(&native_); }

void Lock::SetSpinCount(SpinCountSetter setter, uint32_t spinCount) {
  if (setter != nullptr) setter(&native_, spinCount);
}

}  // namespace qev_platform
