// The fixture of the file-utility suites: the module initialised on the
// reference host, a fresh temporary directory of the test's own as TMPDIR,
// and the published procedures as any broker client finds them.
#ifndef QEV_TESTS_UTILS_UTILS_FIXTURE_H_
#define QEV_TESTS_UTILS_UTILS_FIXTURE_H_

#include <initializer_list>
#include <string>

#include "qev/temp_file_stream.h"
#include "qev/utils_dir.h"
#include "qevhost/handles.h"
#include "support/module_test.h"
#include "support/proc_table.h"
#include "support/scratch_directory.h"

QEV_TEST_PROC_TABLE(DirProcs, QEV_UTILS_DIR_INTERFACE, QEV_UTILS_DIR_METHODS);
QEV_TEST_PROC_TABLE(TempFileStreamProcs, QEV_UTILS_TEMP_FILE_STREAM_FACTORY,
                    QEV_UTILS_TEMP_FILE_STREAM_METHODS);

// What a procedure answered: the error (released) and the out-value.
struct NameOutcome {
  qevhost::ErrorInfo error;
  std::string name;
};

// Expects a failure of the directory class with this message and error
// number.
void ExpectDirError(const qevhost::ErrorInfo& error, const std::string& message,
                    int number);

// A directory text and the path GetFilePathSpec composes from it and "a.txt".
struct PathOfAText {
  const char* directory;
  const char* path;
};

class UtilsTest : public ModuleTest {
 protected:
  void SetUp() override;

  // A directory object held by the test.
  qevhost::ContainerRef TempDir();
  qevhost::ContainerRef Dir(const std::string& path);

  // The procedures through the broker; the out-value is "" on failure.
  NameOutcome PathSpec(QEVContainer dir, const std::string& name);
  NameOutcome CreateUnique(QEVContainer dir, const std::string& prefix,
                           const std::string& extension);
  qevhost::ErrorInfo Delete(QEVContainer dir, const std::string& name);
  qevhost::ErrorInfo Rename(QEVContainer dir, const std::string& from,
                            const std::string& to);
  // 1 or 0, or -1 on failure.
  int Exists(QEVContainer dir, const std::string& name);

  // Expects each directory text to compose "a.txt" into its path.
  void ExpectPathsOfAText(std::initializer_list<PathOfAText> cases);
  // Expects GetTempDir to refuse a temporary directory too long for it and to
  // leave its out-value as it was.
  void ExpectTempDirTooLong();

  qev_test::ScratchDirectory scratch_;

  DirProcs dirProcs_;
  TempFileStreamProcs tempFileProcs_;
};

#endif  // QEV_TESTS_UTILS_UTILS_FIXTURE_H_
