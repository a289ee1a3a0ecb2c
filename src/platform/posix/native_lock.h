// The POSIX lock behind qev_platform::Lock: a pthread mutex.
#ifndef QEV_PLATFORM_POSIX_NATIVE_LOCK_H_
#define QEV_PLATFORM_POSIX_NATIVE_LOCK_H_

#include <pthread.h>

namespace qev_platform {

using NativeLock = pthread_mutex_t;

}  // namespace qev_platform

#endif  // QEV_PLATFORM_POSIX_NATIVE_LOCK_H_
