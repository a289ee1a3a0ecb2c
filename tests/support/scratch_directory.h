// A fresh, empty directory for one test, made the process's temporary
// directory while it lives (TMPDIR on POSIX, TMP on Windows). The previous
// value comes back and the directory is removed with everything in it when
// it goes.
#ifndef QEV_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define QEV_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <string>
#include <vector>

namespace qev_test {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory's path, without a trailing separator.
  const std::string& path() const { return path_; }
  // path(), the platform's separator, and name.
  std::string PathOf(const std::string& name) const;
  // Creates an empty file; answers false when it cannot.
  bool CreateFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
  bool had_tmpdir_ = false;
  std::string previous_tmpdir_;
};

// True when the process runs with root rights, which ignore permission bits.
bool RunningAsRoot();

// The separator the module writes between a directory and a name: '/' on
// POSIX, '\\' on Windows.
char PathSeparator();

// Points the process's temporary-directory variable (the one the module's
// temporary directory comes from) at path. ScratchDirectory restores it.
void SetTempDirectoryVariable(const std::string& path);

// Creates the directory path (owner access only on POSIX); false on failure.
bool MakeDirectory(const std::string& path);

// The process's current directory, or an empty text on failure.
std::string CurrentDirectory();

// Makes path the current directory; false on failure.
bool ChangeDirectory(const std::string& path);

}  // namespace qev_test

#endif  // QEV_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
