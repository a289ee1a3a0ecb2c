/*
 * Wraps the C runtime's file calls, which report through errno, so no Windows error code needs
 * translating.
 */
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

namespace qev_platform {

bool PathHasStatus(const char* path) {
  struct _stat status;
  return _stat(path, &status) == 0;
}

int RemoveFile(const char* path) { return remove(path) == 0 ? 0 : errno; }

// Fails when `to` already exists, whereas the POSIX rename replaces an existing file.
int RenameFile(const char* from, const char* to) {
  return rename(from, to) == 0 ? 0 : errno;
}

int CreateFileExclusively(const char* path) {
  int fd = _open(path, _O_CREAT | _O_EXCL | _O_RDONLY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
  if (fd < 0) return errno;
  _close(fd);
  return 0;
}

}  // namespace qev_platform
