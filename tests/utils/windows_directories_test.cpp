// The Windows build's directories: the temporary and current directories
// as GetTempPathA and GetCurrentDirectoryA give them into 260-byte buffers,
// and paths composed with backslashes.
#if defined(_WIN32)
#include <errno.h>
#include <windows.h>

#include <string>

#include "utils/utils_fixture.h"

namespace {

using qevhost::ContainerRef;
using qevhost::ErrorInfo;
using qevhost::TakeError;

using WindowsDirectoriesTest = UtilsTest;

// The 260-byte buffers hold a path of 259 characters and its zero.
constexpr size_t kLongestPath = 259;

std::string SystemTempPath() {
  char buffer[32768];
  const DWORD length = GetTempPathA(sizeof buffer, buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length)
                                              : std::string();
}

std::string SystemCurrentDirectory() {
  char buffer[32768];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length)
                                              : std::string();
}

// A directory text of exactly `length` characters under C:\ (the system
// does not look whether it exists).
std::string PathOfLength(size_t length) {
  std::string path = "C:\\";
  while (path.size() < length) {
    path += std::string(std::min<size_t>(100, length - path.size()), 'd');
    if (path.size() < length) path += '\\';
  }
  return path;
}

TEST_F(WindowsDirectoriesTest, TempDirIsGetTempPathsAnswerUpToTheLimit) {
  struct Case {
    std::string tmp;
    std::string directory;  // empty: refused
  } const cases[] = {
      {scratch_.path(), scratch_.path() + "\\"},
      {scratch_.path() + "\\", scratch_.path() + "\\"},
      {"C:\\some\\where", "C:\\some\\where\\"},
      // With its backslash the path fills the buffer but for the zero.
      {PathOfLength(kLongestPath - 1), PathOfLength(kLongestPath - 1) + "\\"},
      {PathOfLength(kLongestPath), ""},
      {PathOfLength(400), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TMP of " + std::to_string(c.tmp.size()) + " characters");
    qev_test::SetTempDirectoryVariable(c.tmp);
    const std::string system = SystemTempPath();
    if (c.directory.empty()) {
      // The system answers the length it needs, or fails.
      EXPECT_TRUE(system.empty() || system.size() > kLongestPath) << system;
      ExpectTempDirTooLong();
      continue;
    }
    EXPECT_EQ(system, c.directory);
    ContainerRef dir = TempDir();
    EXPECT_EQ(PathSpec(dir.get(), "").name, c.directory);
    EXPECT_EQ(PathSpec(dir.get(), "a.txt").name, c.directory + "a.txt");
  }
}

TEST_F(WindowsDirectoriesTest, CurrentDirIsGetCurrentDirectorysAnswer) {
  const std::string saved = SystemCurrentDirectory();
  ASSERT_FALSE(saved.empty());
  struct Case {
    std::string current;
    std::string path_of_a;  // what GetFilePathSpec composes with "a"
  } const cases[] = {
      {scratch_.path(), scratch_.path() + "\\a"},
      // Only a drive's root ends in a backslash.
      {"C:\\", "C:\\a"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetCurrentDirectoryA(c.current.c_str())) << c.current;
    EXPECT_EQ(SystemCurrentDirectory(), c.current);
    QEVContainer dir = nullptr;
    ASSERT_FALSE(TakeError(dirProcs_.GetCurrent(&dir)).is_error);
    ContainerRef held(dir);
    EXPECT_EQ(PathSpec(dir, "a").name, c.path_of_a);
  }
  ASSERT_TRUE(SetCurrentDirectoryA(saved.c_str()));
}

// Wide text of an ASCII path, for the calls that take paths past 260
// characters.
std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

// A current directory whose path does not fit the buffer. The system may
// refuse to make one; then there is nothing to test.
TEST_F(WindowsDirectoriesTest, CurrentDirLongerThanTheBufferIsRefused) {
  const std::string saved = SystemCurrentDirectory();
  ASSERT_FALSE(saved.empty());
  std::string deep = scratch_.path();
  while (deep.size() <= kLongestPath) {
    deep += "\\" + std::string(60, 'd');
    if (!CreateDirectoryW(Wide("\\\\?\\" + deep).c_str(), nullptr)) {
      GTEST_SKIP() << "no directory of " << deep.size() << " characters";
    }
  }
  if (!SetCurrentDirectoryW(Wide(deep).c_str())) {
    GTEST_SKIP() << "the system refuses a current directory of "
                 << deep.size() << " characters";
  }
  wchar_t wide[32768];
  const DWORD length = GetCurrentDirectoryW(32768, wide);
  QEVContainer dir = reinterpret_cast<QEVContainer>(&dir);
  const ErrorInfo error = TakeError(dirProcs_.GetCurrent(&dir));
  ASSERT_TRUE(SetCurrentDirectoryA(saved.c_str()));
  EXPECT_EQ(std::wstring(wide, length), Wide(deep));
  ExpectDirError(error, "QEVUtilsDirImpl::GetCurrent: Cannot get current dir",
                 ENAMETOOLONG);
  EXPECT_EQ(dir, reinterpret_cast<QEVContainer>(&dir));
}

TEST_F(WindowsDirectoriesTest, PathsAreComposedWithBackslashes) {
  ExpectPathsOfAText({
      {"C:\\data\\", "C:\\data\\a.txt"},
      {"C:\\data", "C:\\data\\a.txt"},
      {"work", "work\\a.txt"},
      {"work/", "work/\\a.txt"},  // only the backslash is recognised
      {"", "a.txt"},              // the current directory: no separator
  });

  // Files made through the composed paths land in the directory.
  ContainerRef dir = TempDir();
  NameOutcome created = CreateUnique(dir.get(), "w", "dat");
  ASSERT_FALSE(created.error.is_error);
  EXPECT_EQ(PathSpec(dir.get(), created.name).name,
            scratch_.path() + "\\" + created.name);
  EXPECT_TRUE(scratch_.Exists(created.name));
  EXPECT_FALSE(Delete(dir.get(), created.name).is_error);
}

}  // namespace
#endif  // _WIN32
