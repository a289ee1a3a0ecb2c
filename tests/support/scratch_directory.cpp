#include "support/scratch_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace qev_test {

namespace {

// Permission tests may leave directories behind that forbid removing their
// entries: every directory is made accessible again first.
int MakeAccessible(const char* path, const struct stat*, int type,
                   struct FTW*) {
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
  std::string base = (tmpdir != nullptr && *tmpdir) ? tmpdir : "/tmp";
  std::string pattern = base + "/qev-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory");
  }
  path_ = pattern;
  setenv("TMPDIR", path_.c_str(), 1);
}

ScratchDirectory::~ScratchDirectory() {
  nftw(path_.c_str(), MakeAccessible, 16, FTW_PHYS);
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
  int fd = open(PathOf(name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool ScratchDirectory::Exists(const std::string& name) const {
  struct stat status;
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

}  // namespace qev_test
