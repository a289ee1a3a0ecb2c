#include "utils/path_composition.h"

#include <gtest/gtest.h>

#include "utils/unique_name.h"

namespace NQEVUtilsImpl {
namespace {

TEST(PathComposition, InsertsTheSeparatorOnlyWhereMissing) {
  struct Case {
    const char* directory;
    const char* name;
    const char* path;
  } const cases[] = {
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
      // An empty directory stands for the current one: no separator.
      {"", "a.txt", "a.txt"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComposePath(c.directory, c.name), c.path)
        << "directory '" << c.directory << "', name '" << c.name << "'";
  }
}

TEST(UniqueNameCandidate, FourUpperCaseHexDigitsAndAPoint) {
  struct Case {
    const char* prefix;
    uint32_t counter;
    const char* extension;
    const char* name;
  } const cases[] = {
      {"tf", 0, "dat", "tf0000.dat"},
      {"tf", 1, "dat", "tf0001.dat"},
      {"tf", 10, "dat", "tf000A.dat"},
      {"tf", 0xBEEF, "x", "tfBEEF.x"},
      {"tf", 0xFFFF, "dat", "tfFFFF.dat"},
      {"tf", 0, "", "tf0000."},
      {"", 0x12, "", "0012."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UniqueNameCandidate(c.prefix, c.counter, c.extension), c.name);
  }
}

}  // namespace
}  // namespace NQEVUtilsImpl
