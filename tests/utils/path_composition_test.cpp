#include "utils/path_composition.h"

#include <gtest/gtest.h>

namespace NQEVUtilsImpl {
namespace {

TEST(PathComposition, InsertsTheSeparatorOnlyWhereMissing) {
  struct Case {
    const char* directory;
    const char* name;
    const char* path;
  } const cases[] = {
#if defined(_WIN32)
      {"C:\\TEMP\\", "a.txt", "C:\\TEMP\\a.txt"},
      {"C:\\TEMP", "a.txt", "C:\\TEMP\\a.txt"},
      {"work", "a.txt", "work\\a.txt"},
      {"C:\\", "a.txt", "C:\\a.txt"},
      // Only the backslash is recognised.
      {"work/", "a.txt", "work/\\a.txt"},
      {"C:", "a.txt", "C:\\a.txt"},
      // No normalisation: doubled separators and dots stay.
      {"a\\\\", "b", "a\\\\b"},
      {".\\x", "..\\y", ".\\x\\..\\y"},
      {"dir", "", "dir\\"},
#else
      {"/tmp/", "a.txt", "/tmp/a.txt"},
      {"/tmp", "a.txt", "/tmp/a.txt"},
      {"work", "a.txt", "work/a.txt"},
      {"/", "a.txt", "/a.txt"},
      // Only the platform's separator is recognised.
      {"work\\", "a.txt", "work\\/a.txt"},
      // No normalisation: doubled separators and dots stay.
      {"a//", "b", "a//b"},
      {"./x", "../y", "./x/../y"},
      {"dir", "", "dir/"},
#endif
      // An empty directory stands for the current one: no separator.
      {"", "a.txt", "a.txt"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComposePath(c.directory, c.name), c.path)
        << "directory '" << c.directory << "', name '" << c.name << "'";
  }
}

}  // namespace
}  // namespace NQEVUtilsImpl
