/*
 * Implements the port functions with mmap, pthread keys, the dl functions and open. Address space
 * is first reserved without access and later committed piece by piece with mprotect. Failures come
 * back as null or false, with a text for the loader and file calls.
 */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "port.h"

namespace qevhost {
namespace port {

namespace {

// dlerror hands out its message once and then clears it. Callers therefore clear it before their
// own dl call, so that the text read here belongs to that call.
std::string LoaderMessage(const char* fallback) {
  const char* message = dlerror();
  return message != nullptr ? message : fallback;
}

}  // namespace

bool AtThreadEnd(void (*end)(void* context), void* context) {
  // A key's destructor runs at a thread's end with the thread's value, when
  // that is not null, after the thread's thread-local objects are gone.
  struct Key {
    pthread_key_t key;
    bool made;
  };
  // Made once, by the first call, whose `end` serves all threads. A failed creation is remembered
  // too, and each later call then answers false.
  static const Key key = [end] {
    Key k{};
    k.made = pthread_key_create(&k.key, end) == 0;
    return k;
  }();
  return key.made && pthread_setspecific(key.key, context) == 0;
}

void* ReserveRange(size_t bytes) {
  // PROT_NONE makes a touch before CommitRange fault, and MAP_NORESERVE avoids setting swap aside
  // for the whole range.
  void* base = mmap(nullptr, bytes, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

bool CommitRange(void* base, size_t bytes) {
  // Fresh anonymous pages read as zeros, which gives the promised zero fill. mprotect needs a
  // page-aligned base.
  return mprotect(base, bytes, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseRange(void* base, size_t bytes) {
  if (base != nullptr) munmap(base, bytes);
}

void* OpenLibrary(const std::string& path, std::string* error) {
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here instead of at a first call later; RTLD_LOCAL keeps
  // the module's symbols out of other modules' lookups.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) *error = LoaderMessage("cannot load the module");
  return library;
}

void* FindSymbol(void* library, const char* name, std::string* error) {
  dlerror();
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    *error = LoaderMessage("symbol not found") + " (" + name + ")";
  }
  return symbol;
}

bool CloseLibrary(void* library, std::string* error) {
  dlerror();
  if (dlclose(library) != 0) {
    *error = LoaderMessage("cannot unload the module");
    return false;
  }
  return true;
}

FILE* OpenFile(const char* path, const char* mode, std::string* reason) {
  // The plus may stand anywhere in the mode, as in "r+b" or "rb+".
  const bool update = std::strchr(mode, '+') != nullptr;
  int flags = O_CLOEXEC;
  switch (mode[0]) {
    case 'r':
      flags |= update ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    default:  // 'a'
      flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
  }
  const bool writes = mode[0] != 'r' || update;
  if (writes) flags |= O_NOFOLLOW;
  const int fd = open(path, flags, 0666);
  if (fd < 0) {
    // Saved at once, since lstat may overwrite errno.
    const int error = errno;
    struct stat status;
    // ELOOP also reports too many links along the path, so lstat confirms that the last component
    // is a link before the refusal's text is chosen.
    if (writes && error == ELOOP && lstat(path, &status) == 0 &&
        S_ISLNK(status.st_mode)) {
      *reason = "the name is a symbolic link, which a mode that writes "
                "does not follow";
    } else {
      *reason = std::strerror(error);
    }
    return nullptr;
  }
  FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    *reason = std::strerror(errno);
    // A failed fdopen leaves the descriptor open. It is closed after the reason is taken, because
    // close may change errno.
    close(fd);
  }
  return file;
}

}  // namespace port
}  // namespace qevhost
