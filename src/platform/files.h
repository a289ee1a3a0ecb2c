// The platform's file operations used by the directory utilities. Each one
// that can fail answers 0 on success or the C runtime's error number (errno)
// read right after the failing call.
#ifndef QEV_PLATFORM_FILES_H_
#define QEV_PLATFORM_FILES_H_

namespace qev_platform {

// True when the file system reports status for path (a file, a directory or
// anything else that exists).
bool PathHasStatus(const char* path);

int RemoveFile(const char* path);

int RenameFile(const char* from, const char* to);

// Creates path as a new empty file, failing with EEXIST when something of
// that name exists already; the file is readable and writable by its owner
// only and is closed again before the call answers.
int CreateFileExclusively(const char* path);

}  // namespace qev_platform

#endif  // QEV_PLATFORM_FILES_H_
