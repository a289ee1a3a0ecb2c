#include <windows.h>

#include <cerrno>
#include <cstring>

#include "port.h"

namespace qevhost {
namespace port {

namespace {

// The system's text for the calling thread's last error, without its line
// break, or fallback when the system has none.
std::string LoaderMessage(const char* fallback) {
  // Read first, since later system calls may replace the thread's last error.
  const DWORD code = GetLastError();
  char text[512];
  // Inserts are ignored because no arguments are passed for them. A length of 0 means no text was
  // found.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, text, sizeof text, nullptr);
  // System texts end in a line break: "Access is denied.\r\n" becomes "Access is denied. (error
  // 5)".
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ')) {
    --length;
  }
  std::string message = length > 0 ? std::string(text, length) : fallback;
  return message + " (error " + std::to_string(code) + ")";
}

}  // namespace

namespace {

void (*g_thread_end)(void* context) = nullptr;

// In the system's calling convention, which on 32-bit builds is not the
// one of `end`.
VOID NTAPI RunThreadEnd(PVOID context) { g_thread_end(context); }

}  // namespace

bool AtThreadEnd(void (*end)(void* context), void* context) {
  // A fiber-local slot's callback runs at a thread's end with the thread's
  // value, when that is not null.
  static const DWORD index = [end] {
    g_thread_end = end;
    return FlsAlloc(&RunThreadEnd);
  }();
  return index != FLS_OUT_OF_INDEXES && FlsSetValue(index, context) != 0;
}

void* ReserveRange(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

bool CommitRange(void* base, size_t bytes) {
  // Committing pages that are already committed succeeds and keeps their contents.
  return VirtualAlloc(base, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void ReleaseRange(void* base, size_t) {
  // MEM_RELEASE demands size 0 and the very base that ReserveRange answered.
  if (base != nullptr) VirtualFree(base, 0, MEM_RELEASE);
}

void* OpenLibrary(const std::string& path, std::string* error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr) {
    *error = LoaderMessage("cannot load the module") + ": " + path;
  }
  return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name, std::string* error) {
  FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
  if (symbol == nullptr) {
    *error = LoaderMessage("symbol not found") + " (" + name + ")";
  }
  return reinterpret_cast<void*>(symbol);
}

bool CloseLibrary(void* library, std::string* error) {
  if (!FreeLibrary(static_cast<HMODULE>(library))) {
    *error = LoaderMessage("cannot unload the module");
    return false;
  }
  return true;
}

// Windows: the C runtime's fopen. Symbolic links there need a privilege
// or developer mode and are not refused.
FILE* OpenFile(const char* path, const char* mode, std::string* reason) {
  errno = 0;
  FILE* file = std::fopen(path, mode);
  if (file == nullptr) *reason = std::strerror(errno != 0 ? errno : EINVAL);
  return file;
}

}  // namespace port
}  // namespace qevhost
