/*
 * Gives each ScratchDirectory object a uniquely named directory and points the temporary-directory
 * variable at it, with one implementation for Windows and one for POSIX. The constructor saves the
 * old value, creates the directory and only then changes the variable; the destructor deletes the
 * tree and puts the old value back. The variable belongs to the whole process and also decides
 * where the next object's directory goes, so objects that overlap must be destroyed in reverse
 * order of construction.
 */
#include "support/scratch_directory.h"

#if defined(_WIN32)
#include <direct.h>
#include <windows.h>
// windows.h names a macro after ScratchDirectory::CreateFile.
#undef CreateFile

#include <filesystem>
#else
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <limits.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <stdexcept>

#if defined(_WIN32)

namespace qev_test {

namespace {

// GetTempPathA looks at TMP before the other variables, so setting this one is enough to redirect
// it.
constexpr const char* kTempVariable = "TMP";

// The variable's value; false when it is not set.
bool ReadVariable(const char* name, std::string* value) {
  char buffer[32768];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  // Zero covers a variable that is unset or empty; a result of the buffer's size or more is the
  // size needed, not a copied length.
  if (length == 0 || length >= sizeof buffer) return false;
  value->assign(buffer, length);
  return true;
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  had_tmpdir_ = ReadVariable(kTempVariable, &previous_tmpdir_);
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length >= sizeof base) {
    throw std::runtime_error("cannot find the temporary directory");
  }
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // The base already ends in a backslash. The counter gives each attempt in this process a new
    // name, so a retry steps past a directory that already exists.
    std::string candidate = std::string(base, length) + "qev-test-" +
                            std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(++counter);
    if (_mkdir(candidate.c_str()) == 0) {
      path_ = candidate;
      SetTempDirectoryVariable(path_);
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch directory");
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
  SetEnvironmentVariableA(kTempVariable,
                          had_tmpdir_ ? previous_tmpdir_.c_str() : nullptr);
}

std::string ScratchDirectory::PathOf(const std::string& name) const {
  return path_ + "\\" + name;
}

bool ScratchDirectory::CreateFile(const std::string& name) const {
  HANDLE file = CreateFileA(PathOf(name).c_str(), GENERIC_WRITE, 0, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool ScratchDirectory::Exists(const std::string& name) const {
  return GetFileAttributesA(PathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> ScratchDirectory::Entries() const {
  std::vector<std::string> names;
  std::error_code error;
  // If the directory cannot be opened, the iterator equals the end iterator and the result is
  // empty.
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool RunningAsRoot() { return false; }

char PathSeparator() { return '\\'; }

void SetTempDirectoryVariable(const std::string& path) {
  SetEnvironmentVariableA(kTempVariable, path.c_str());
}

bool MakeDirectory(const std::string& path) {
  return _mkdir(path.c_str()) == 0;
}

std::string CurrentDirectory() {
  char buffer[32768];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return std::string();
  return std::string(buffer, length);
}

bool ChangeDirectory(const std::string& path) {
  return SetCurrentDirectoryA(path.c_str()) != 0;
}

}  // namespace qev_test

#else

namespace qev_test {

namespace {

// Permission tests may leave directories behind that forbid removing their
// entries: every directory is made accessible again first.
int MakeAccessible(const char* path, const struct stat*, int type,
                   struct FTW*) {
  // FTW_DNR marks a directory that could not be read: this walk does not enter it, but the chmod
  // lets the removing walk do so.
  if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
  return 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  const char* tmpdir = getenv("TMPDIR");
  had_tmpdir_ = tmpdir != nullptr;
  if (had_tmpdir_) previous_tmpdir_ = tmpdir;
  // A TMPDIR that is set but empty falls back to /tmp here, while had_tmpdir_ stays true so that
  // the destructor restores the empty value.
  std::string base = (tmpdir != nullptr && *tmpdir) ? tmpdir : "/tmp";
  std::string pattern = base + "/qev-test-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (mkdtemp(&pattern[0]) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory");
  }
  path_ = pattern;
  setenv("TMPDIR", path_.c_str(), 1);
}

ScratchDirectory::~ScratchDirectory() {
  nftw(path_.c_str(), MakeAccessible, 16, FTW_PHYS);
  // FTW_DEPTH visits contents before their directory, because remove needs a directory to be
  // empty. FTW_PHYS keeps both walks from following symbolic links out of the tree.
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (had_tmpdir_) {
    setenv("TMPDIR", previous_tmpdir_.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

std::string ScratchDirectory::PathOf(const std::string& name) const {
  return path_ + "/" + name;
}

bool ScratchDirectory::CreateFile(const std::string& name) const {
  // Without O_TRUNC or O_EXCL, an existing file keeps its contents and still counts as success.
  int fd = open(PathOf(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool ScratchDirectory::Exists(const std::string& name) const {
  struct stat status;
  // lstat examines a symbolic link itself, so a link whose target is missing still exists.
  return lstat(PathOf(name).c_str(), &status) == 0;
}

std::vector<std::string> ScratchDirectory::Entries() const {
  std::vector<std::string> names;
  DIR* directory = opendir(path_.c_str());
  if (directory == nullptr) return names;
  while (struct dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

bool RunningAsRoot() { return geteuid() == 0; }

char PathSeparator() { return '/'; }

void SetTempDirectoryVariable(const std::string& path) {
  setenv("TMPDIR", path.c_str(), 1);
}

bool MakeDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0700) == 0;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : std::string();
}

bool ChangeDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

}  // namespace qev_test

#endif  // _WIN32
