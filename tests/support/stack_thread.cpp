#include "support/stack_thread.h"

#include <exception>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

struct ThreadWork {
  const std::function<void()>* body;
  std::exception_ptr failure;
};

void RunWork(ThreadWork& work) {
  try {
    (*work.body)();
  } catch (...) {
    work.failure = std::current_exception();
  }
}

#ifdef _WIN32
struct WindowsWork {
  ThreadWork* work;
  size_t stackBytes;
};

DWORD WINAPI ThreadMain(LPVOID argument) {
  const WindowsWork& windows = *static_cast<WindowsWork*>(argument);
  // Some systems give every thread a larger stack than it asked for (Wine
  // reserves at least 1 MB): the surplus is taken here first, so that the
  // body has the stack it was meant to have. Windows itself gives what the
  // reservation asked for, rounded up to 64 KB.
  MEMORY_BASIC_INFORMATION region;
  const char here = 0;
  if (VirtualQuery(&here, &region, sizeof region) == sizeof region) {
    const size_t reserved = static_cast<size_t>(
        &here - static_cast<const char*>(region.AllocationBase));
    const size_t wanted = (windows.stackBytes + 0xFFFF) & ~size_t{0xFFFF};
    if (reserved > wanted) {
      // alloca probes each page on the way down, as the system wants.
      volatile char* surplus =
          static_cast<volatile char*>(__builtin_alloca(reserved - wanted));
      surplus[0] = 0;
    }
  }
  RunWork(*windows.work);
  return 0;
}
#else
void* ThreadMain(void* argument) {
  RunWork(*static_cast<ThreadWork*>(argument));
  return nullptr;
}
#endif

}  // namespace

bool RunOnThreadWithStack(size_t stackBytes,
                          const std::function<void()>& body) {
  ThreadWork work{&body, nullptr};
#ifdef _WIN32
  // The size is the stack's reservation, not only its first commit.
  WindowsWork windows{&work, stackBytes};
  HANDLE thread = CreateThread(nullptr, stackBytes, ThreadMain, &windows,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
#else
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  const bool started =
      pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
      pthread_create(&thread, &attributes, ThreadMain, &work) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
#endif
  if (work.failure) std::rethrow_exception(work.failure);
  return true;
}
