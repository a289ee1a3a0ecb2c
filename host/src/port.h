// The platform layer of the host: address-space reservation for handle
// arenas and dynamic loading of modules. posix_port.cpp implements it on
// POSIX systems; a Windows port implements the same functions.
#ifndef QEVHOST_SRC_PORT_H_
#define QEVHOST_SRC_PORT_H_

#include <cstddef>
#include <cstdio>
#include <string>

namespace qevhost {
namespace port {

// Reserves `bytes` of address space that cannot be touched yet. Null on
// failure.
void* ReserveRange(size_t bytes);
// Makes [base, base + bytes) of a reserved range readable, writable and
// zero-filled. False when the system refuses.
bool CommitRange(void* base, size_t bytes);
void ReleaseRange(void* base, size_t bytes);

// Makes the end of the calling thread run end(context), once. Every call,
// from any thread, passes the same `end`; a thread calls it at most once.
// False when the system refuses (then nothing runs at the thread's end).
// `end` runs on the ending thread, after its thread-local objects may have
// been torn down: it must not touch thread-local variables unless
// kThreadLocalsAtThreadEnd (Windows builds tear the emulated ones down
// first). It does not run for a process's last thread.
bool AtThreadEnd(void (*end)(void* context), void* context);
#if defined(_WIN32)
constexpr bool kThreadLocalsAtThreadEnd = false;
#else
constexpr bool kThreadLocalsAtThreadEnd = true;
#endif

// Dynamic loading. Each answers null/false on failure and then sets *error to
// the loader's message.
void* OpenLibrary(const std::string& path, std::string* error);
void* FindSymbol(void* library, const char* name, std::string* error);
bool CloseLibrary(void* library, std::string* error);

// Opens `path` with the fopen mode `mode` (one that file streams accept). A
// mode that may write ("w", "a", or any with "+") refuses a name whose last
// component is a symbolic link, so that a link put in place of a file cannot
// send the writes elsewhere; "r" follows links. Null on failure, with
// *reason set to the system's text, or to the refusal's.
FILE* OpenFile(const char* path, const char* mode, std::string* reason);

}  // namespace port
}  // namespace qevhost

#endif  // QEVHOST_SRC_PORT_H_
