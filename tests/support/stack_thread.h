// Running code on a thread with a stack of a chosen size, as hosts that make
// their threads with small stacks do.
#ifndef QEV_TESTS_SUPPORT_STACK_THREAD_H_
#define QEV_TESTS_SUPPORT_STACK_THREAD_H_

#include <cstddef>
#include <functional>

// The stack of the small threads that the deep-walk tests run on: 256 KB.
// AddressSanitizer puts red zones around every local that has its address
// taken and makes frames about twice as large, so its builds give the
// threads 1 MB instead; ThreadSanitizer builds need more than that and
// give them 4 MB.
#if defined(__SANITIZE_ADDRESS__)
#define QEV_TEST_STACK_SANITIZED 1
#elif defined(__SANITIZE_THREAD__)
#define QEV_TEST_STACK_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEV_TEST_STACK_SANITIZED 1
#elif __has_feature(thread_sanitizer)
#define QEV_TEST_STACK_THREAD_SANITIZED 1
#endif
#endif
#if defined(QEV_TEST_STACK_THREAD_SANITIZED)
inline constexpr size_t kSmallThreadStack = size_t{4} << 20;
#elif defined(QEV_TEST_STACK_SANITIZED)
inline constexpr size_t kSmallThreadStack = size_t{1} << 20;
#else
inline constexpr size_t kSmallThreadStack = size_t{256} << 10;
#endif

// Runs `body` on a new thread whose stack is `stackBytes` long (the system
// may round it up to whole pages) and waits for the thread to end. An
// exception that leaves `body` is raised again on the calling thread.
// Answers false, without running `body`, when no such thread can be made.
bool RunOnThreadWithStack(size_t stackBytes, const std::function<void()>& body);

#endif  // QEV_TESTS_SUPPORT_STACK_THREAD_H_
