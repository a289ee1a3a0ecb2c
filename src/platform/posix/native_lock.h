// The POSIX lock behind qev_platform::Lock: a pthread mutex. POSIX has no
// spin-count function; the type only keeps the interface the same.
#ifndef QEV_PLATFORM_POSIX_NATIVE_LOCK_H_
#define QEV_PLATFORM_POSIX_NATIVE_LOCK_H_

#include <pthread.h>

#include <cstdint>

namespace qev_platform {

using NativeLock = pthread_mutex_t;

using NativeSpinCountSetter = void (*)(NativeLock* lock, uint32_t spinCount);

}  // namespace qev_platform

#endif  // QEV_PLATFORM_POSIX_NATIVE_LOCK_H_
