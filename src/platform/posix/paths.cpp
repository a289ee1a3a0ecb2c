/*
 * Finds the starting directories through TMPDIR and getcwd, storing a result only on success.
 */
#include "platform/paths.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace qev_platform {

char PathSeparator() { return '/'; }

bool GetTempDirectory(std::string* path) {
  const char* from_environment = getenv("TMPDIR");
  std::string directory = (from_environment != nullptr && *from_environment)
                              ? from_environment
                              : "/tmp";
  // back() needs a non-empty string, which the fallback ensures: "/tmp" becomes "/tmp/".
  if (directory.back() != '/') directory += '/';
  // Leaves room for the terminating zero: with a PATH_MAX of 4096, 4095 characters pass.
  if (directory.size() > PATH_MAX - 1) {
    errno = ENAMETOOLONG;
    return false;
  }
  *path = directory;
  return true;
}

bool GetCurrentDirectory(std::string* path) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return false;
  *path = buffer;
  return true;
}

}  // namespace qev_platform
