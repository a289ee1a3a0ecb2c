// Prints the stack that each deep walk (tests/support/deep_walks.h) takes at
// the nesting limit and one level past it, in bytes beyond what an empty
// thread body takes. Each walk runs on a thread whose stack was filled with
// a pattern beforehand; the deepest byte no longer holding it marks the
// stack's reach.
//
//   stack_usage [NAME...]    the walks named, or all of them
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "qev/module.h"
#include "qevhost/broker.h"
#include "support/deep_walks.h"

namespace {

constexpr size_t kStackBytes = size_t{64} << 20;
constexpr unsigned char kPattern = 0xA5;

#ifdef _WIN32
// The pattern goes below the thread function's frame, written downwards byte
// by byte with no call in between, so that each page the system commits on
// first touch is the one right under the committed part.
constexpr uintptr_t kFillBytes = uintptr_t{16} << 20;

struct Work {
  const std::function<void()>* body;
  size_t reach;
};

DWORD WINAPI Run(LPVOID argument) {
  auto* work = static_cast<Work*>(argument);
  const uintptr_t top =
      reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - 4096;
  const uintptr_t bottom = top - kFillBytes;
  for (uintptr_t at = top; at-- > bottom;) {
    *reinterpret_cast<volatile unsigned char*>(at) = kPattern;
  }
  (*work->body)();
  uintptr_t at = bottom;
  while (at < top && *reinterpret_cast<volatile unsigned char*>(at) == kPattern) {
    ++at;
  }
  work->reach = top - at;
  return 0;
}

// The bytes of stack `body` reached on a thread of its own; 0 on failure.
size_t StackReach(const std::function<void()>& body) {
  Work work{&body, 0};
  HANDLE thread = CreateThread(nullptr, kStackBytes, Run, &work,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return 0;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return work.reach;
}
#else
struct Work {
  const std::function<void()>* body;
};

void* Run(void* argument) {
  (*static_cast<Work*>(argument)->body)();
  return nullptr;
}

// The bytes of stack `body` reached on a thread of its own; 0 on failure.
size_t StackReach(const std::function<void()>& body) {
  void* stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return 0;
  std::memset(stack, kPattern, kStackBytes);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack, kStackBytes);
  Work work{&body};
  pthread_t thread;
  size_t reach = 0;
  if (pthread_create(&thread, &attributes, Run, &work) == 0) {
    pthread_join(thread, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(stack);
    size_t untouched = 0;
    while (untouched < kStackBytes && bytes[untouched] == kPattern) {
      ++untouched;
    }
    reach = kStackBytes - untouched;
  }
  pthread_attr_destroy(&attributes);
  munmap(stack, kStackBytes);
  return reach;
}

#endif

bool Selected(const char* name, int argc, char** argv) {
  if (argc < 2) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qevhost::Broker broker;
  if (QEVUtilsInitialize(broker.lookup()) != 1) {
    std::fprintf(stderr, "the module did not initialise\n");
    return 1;
  }
  // Fills the module's caches (procedure tables, atoms) first, so that the
  // measured runs take only what the walks take.
  for (int i = 0; i < kDeepWalkCount; ++i) kDeepWalks[i].run(false);
  const size_t base = StackReach([] {});
  int status = 0;
  std::printf("%-24s %12s %12s\n", "walk", "at limit", "past limit");
  for (int i = 0; i < kDeepWalkCount; ++i) {
    const DeepWalk& walk = kDeepWalks[i];
    if (!Selected(walk.name, argc, argv)) continue;
    size_t reach[2];
    for (bool past : {false, true}) {
      std::string answer;
      reach[past] = StackReach([&] { answer = walk.run(past); });
      const std::string expected = past ? walk.pastTheLimit : "";
      if (answer != expected) {
        std::fprintf(stderr, "%s answered \"%s\", not \"%s\"\n", walk.name,
                     answer.c_str(), expected.c_str());
        status = 1;
      }
    }
    std::printf("%-24s %12zu %12zu\n", walk.name, reach[0] - base,
                reach[1] - base);
  }
  QEVUtilsTerminate();
  return status;
}
