#include "utils/dir_messages.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

namespace NQEVUtilsImpl {
namespace {

// Every text a file operation can fail with, also those that the file
// system gives only to callers without root rights.
TEST(FileOperationFailure, TheErrnoChoosesTheTextAfterTheOperationsPrefix) {
  struct Case {
    FileOperation operation;
    const char* prefix;
  } const operations[] = {
      {FileOperation::kDelete, "QEVUtilsDirImpl::Delete: "},
      {FileOperation::kRename, "QEVUtilsDirImpl::Rename: "},
      {FileOperation::kCreateNewFile, "QEVUtilsDirImpl::createNewFile: "},
  };
  struct Cause {
    int error_number;
    const char* text;
  } const causes[] = {
      {ENOENT, "Invalid filename"}, {EACCES, "Permission denied"},
      {EEXIST, "Unknown error"},    {EPERM, "Unknown error"},
      {0, "Unknown error"},
  };
  for (const Case& c : operations) {
    for (const Cause& cause : causes) {
      EXPECT_EQ(FileOperationFailure(c.operation, cause.error_number),
                std::string(c.prefix) + cause.text)
          << "errno " << cause.error_number;
    }
  }
}

}  // namespace
}  // namespace NQEVUtilsImpl
