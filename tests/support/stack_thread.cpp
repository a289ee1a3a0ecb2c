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
DWORD WINAPI ThreadMain(LPVOID argument) {
  RunWork(*static_cast<ThreadWork*>(argument));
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
  HANDLE thread = CreateThread(nullptr, stackBytes, ThreadMain, &work,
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
