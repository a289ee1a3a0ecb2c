/*
 * Implements the port layer with mmap, mprotect and munmap for address space and with the dl
 * functions for modules. Each loader call first empties dlerror, so that a message read after a
 * failure belongs to that failure.
 */
#include <dlfcn.h>
#include <sys/mman.h>

#include "port.h"

namespace qevhost {
namespace port {

namespace {

std::string LoaderMessage(const char* fallback) {
  // dlerror clears the message it returns, so it is called once. It answers null when dlsym finds
  // a symbol whose value is null; the fallback text serves then.
  const char* message = dlerror();
  return message != nullptr ? message : fallback;
}

}  // namespace

void* ReserveRange(size_t bytes) {
  void* base = mmap(nullptr, bytes, PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

bool CommitRange(void* base, size_t bytes) {
  // mprotect needs base on a page boundary.
  return mprotect(base, bytes, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseRange(void* base, size_t bytes) {
  if (base != nullptr) munmap(base, bytes);
}

void* OpenLibrary(const std::string& path, std::string* error) {
  dlerror();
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

}  // namespace port
}  // namespace qevhost
