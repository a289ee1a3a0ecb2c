/*
 * Wraps the POSIX file calls, reading errno before any other call can overwrite it.
 */
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qev_platform {

bool PathHasStatus(const char* path) {
  struct stat status;
  return stat(path, &status) == 0;
}

int RemoveFile(const char* path) { return remove(path) == 0 ? 0 : errno; }

int RenameFile(const char* from, const char* to) {
  return rename(from, to) == 0 ? 0 : errno;
}

int CreateFileExclusively(const char* path) {
  // O_EXCL joins the existence test and the creation in one atomic step, so two racing callers
  // cannot both succeed.
  int fd = open(path, O_CREAT | O_EXCL | O_RDONLY | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

}  // namespace qev_platform
