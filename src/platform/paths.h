// Where paths start and how a directory and a name are joined on this
// platform. The module reaches these only through this header.
#ifndef QEV_PLATFORM_PATHS_H_
#define QEV_PLATFORM_PATHS_H_

#include <string>

namespace qev_platform {

// The separator written between a directory and a name, and the one that is
// recognised at the end of a directory's text.
char PathSeparator();

// Sets *path to the system's temporary directory, ending in the separator.
// Answers false, leaving *path unchanged and errno telling why, when it
// cannot be had or is too long for the platform's path limit.
bool GetTempDirectory(std::string* path);

// Sets *path to the process's current directory (no trailing separator
// except for a root). Answers false, leaving *path unchanged and errno
// telling why, on failure.
bool GetCurrentDirectory(std::string* path);

}  // namespace qev_platform

#endif  // QEV_PLATFORM_PATHS_H_
