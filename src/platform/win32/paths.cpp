#include "platform/paths.h"

#include <errno.h>
#include <windows.h>
// windows.h names a macro after the function this file defines.
#undef GetCurrentDirectory

namespace qev_platform {
namespace {

// The size of the buffers the directory calls fill, the system's path limit
// with its terminating zero.
constexpr DWORD kPathBufferSize = 260;

// Takes the answer of a Windows call that fills a kPathBufferSize buffer:
// 0 is a failure, kPathBufferSize or more means the path did not fit. Some
// systems fail a path that is too long instead of giving its length; both
// are ENAMETOOLONG.
bool TakeDirectory(DWORD length, const char* buffer, std::string* path) {
  if (length == 0) {
    errno = GetLastError() == ERROR_FILENAME_EXCED_RANGE ? ENAMETOOLONG
                                                          : ENOENT;
    return false;
  }
  if (length >= kPathBufferSize) {
    errno = ENAMETOOLONG;
    return false;
  }
  path->assign(buffer, length);
  return true;
}

}  // namespace

char PathSeparator() { return '\\'; }

bool GetTempDirectory(std::string* path) {
  char buffer[kPathBufferSize];
  return TakeDirectory(::GetTempPathA(kPathBufferSize, buffer), buffer, path);
}

bool GetCurrentDirectory(std::string* path) {
  char buffer[kPathBufferSize];
  return TakeDirectory(::GetCurrentDirectoryA(kPathBufferSize, buffer), buffer,
                       path);
}

}  // namespace qev_platform
