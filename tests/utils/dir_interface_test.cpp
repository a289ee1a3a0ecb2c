/*
 * Drives the directory procedure table dirProcs_ against real files and checks names, errors and
 * leftovers. Most tests obtain a directory object from TempDir or Dir, pass it to helpers such as
 * CreateUnique, PathSpec, Delete and Rename, then look at the same files through scratch_, so
 * TempDir has to lead to the scratch directory. Failing calls are judged by message, error number
 * and an out-value that must stay as it was. The working directory and TMPDIR belong to the whole
 * process, so a test that moves the working directory goes back to the old one at its end.
 */
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "utils/utils_fixture.h"

namespace {

using qevhost::Atom;
using qevhost::ContainerRef;
using qevhost::ErrorInfo;
using qevhost::TakeError;

using DirInterfaceTest = UtilsTest;

// GetTempDir, GetCurrent and NewQEVUtilsDir are held to one ownership rule: the object arrives
// with a count of 0, and the caller has to take the first reference.
TEST_F(DirInterfaceTest, DirectoryObjectsComeWithoutAReference) {
  QEVContainer dirs[3] = {};
  Atom path("/some/where");
  ASSERT_FALSE(TakeError(dirProcs_.GetTempDir(&dirs[0])).is_error);
  ASSERT_FALSE(TakeError(dirProcs_.GetCurrent(&dirs[1])).is_error);
  ASSERT_FALSE(
      TakeError(dirProcs_.NewQEVUtilsDir(&dirs[2], path.get())).is_error);
  for (QEVContainer dir : dirs) {
    // The count is read before ContainerRef takes hold of the object, since the check is about the
    // state in which the call hands it over.
    EXPECT_EQ(qevhost::RefCount(dir), 0);
    ContainerRef held(dir);  // the last release destroys it
  }
}

// The POSIX sources of the two directories and its separator; the Windows
// build's are tested in windows_directories_test.cpp.
#if !defined(_WIN32)
TEST_F(DirInterfaceTest, TempDirFollowsTmpdirAndEndsInASeparator) {
  // With a PATH_MAX of 4096 this is 4095 characters. The separator makes 4096, which leaves no
  // room for the terminating null. The last case below drops one character: 4094 plus the
  // separator is 4095, the longest text that still fits.
  const std::string too_long(PATH_MAX - 1, 'x');  // the separator makes it
  struct Case {
    const char* tmpdir;  // null: unset
    std::string directory;
  } const cases[] = {
      {nullptr, "/tmp/"},
      {"", "/tmp/"},
      {"/var/spool/t", "/var/spool/t/"},
      {"/var/spool/t/", "/var/spool/t/"},
      {"relative", "relative/"},
      {too_long.c_str() + 1, too_long.substr(1) + "/"},
  };
  for (const Case& c : cases) {
    if (c.tmpdir) {
      // The final 1 lets setenv overwrite; with 0 the value of the previous case would stay in
      // force.
      setenv("TMPDIR", c.tmpdir, 1);
    } else {
      unsetenv("TMPDIR");
    }
    // The object is fetched anew for each case, after the environment has changed, so the test
    // also requires that GetTempDir does not keep an earlier TMPDIR.
    ContainerRef dir = TempDir();
    EXPECT_EQ(PathSpec(dir.get(), "").name, c.directory);
  }

  setenv("TMPDIR", too_long.c_str(), 1);
  ExpectTempDirTooLong();
}
#endif  // !_WIN32

#if !defined(_WIN32)
TEST_F(DirInterfaceTest, CurrentDirIsTheProcesssWorkingDirectory) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  QEVContainer dir = nullptr;
  ASSERT_FALSE(TakeError(dirProcs_.GetCurrent(&dir)).is_error);
  ContainerRef held(dir);
  EXPECT_EQ(PathSpec(dir, "a.txt").name, std::string(cwd) + "/a.txt");

  // A working directory that was removed has no path any more.
  const std::string gone = scratch_.PathOf("gone");
  // The order matters: the directory must be the working directory before it is removed, so that
  // the process is left standing in one without a path and the lookup fails with ENOENT.
  ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  // The variable's own address serves as a marker: it is neither null nor an object the call could
  // return, so any write to the out-value shows up in the comparison below.
  QEVContainer none = reinterpret_cast<QEVContainer>(&none);
  ExpectDirError(TakeError(dirProcs_.GetCurrent(&none)),
                 "QEVUtilsDirImpl::GetCurrent: Cannot get current dir", ENOENT);
  EXPECT_EQ(none, reinterpret_cast<QEVContainer>(&none));
  // Goes back by the absolute path saved at the start, because a relative path cannot be resolved
  // from a removed directory.
  ASSERT_EQ(chdir(cwd), 0);
}
#endif  // !_WIN32

#if !defined(_WIN32)
// Each pair is a directory text and the path expected for the name a.txt in it. Relative texts
// stay relative; nothing is resolved against the working directory.
TEST_F(DirInterfaceTest, FilePathSpecComposesWithTheSeparatorOnce) {
  ExpectPathsOfAText({
      {"/data/", "/data/a.txt"},
      {"/data", "/data/a.txt"},
      {"work", "work/a.txt"},
      {"work\\", "work\\/a.txt"},  // only '/' is recognised
      {"", "a.txt"},               // the current directory: no separator
  });
}
#endif  // !_WIN32

TEST_F(DirInterfaceTest, EmptyDirectoryTextWorksRelativeToTheCurrentOne) {
  const std::string cwd = qev_test::CurrentDirectory();
  ASSERT_FALSE(cwd.empty());
  ASSERT_TRUE(qev_test::ChangeDirectory(scratch_.path()));
  {
    // The object holds an empty text, so its operations act on whatever the working directory is
    // at the time of the call. The inner scope releases it before the test moves back.
    ContainerRef here = Dir("");
    NameOutcome created = CreateUnique(here.get(), "rel", "x");
    // The returned name is bare, without a directory part, and can be passed straight back to
    // Exists and Delete.
    EXPECT_EQ(created.name, "rel0000.x");
    EXPECT_TRUE(scratch_.Exists("rel0000.x"));
    EXPECT_EQ(Exists(here.get(), "rel0000.x"), 1);
    EXPECT_FALSE(Delete(here.get(), "rel0000.x").is_error);
  }
  ASSERT_TRUE(qev_test::ChangeDirectory(cwd));
  EXPECT_TRUE(scratch_.Entries().empty());
}

// A name is the prefix, four hexadecimal digits, a dot and the extension. The search takes the
// first free number for that exact combination, so an empty extension starts again at tf0000.
// although tf0000.dat exists.
TEST_F(DirInterfaceTest, CreateUniqueFilenameReservesTheNextFreeName) {
  ContainerRef dir = TempDir();
  NameOutcome first = CreateUnique(dir.get(), "tf", "dat");
  EXPECT_FALSE(first.error.is_error);
  EXPECT_EQ(first.name, "tf0000.dat");
  EXPECT_EQ(CreateUnique(dir.get(), "tf", "dat").name, "tf0001.dat");
  EXPECT_EQ(CreateUnique(dir.get(), "tf", "").name, "tf0000.");

  struct stat status;
  // The name is reserved by an empty regular file that really exists; without it a second call
  // could hand out the same name.
  ASSERT_EQ(stat(scratch_.PathOf("tf0000.dat").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, 0);
#if defined(_WIN32)
  // The C runtime knows one permission, writable, and shows it for all.
  EXPECT_EQ(status.st_mode & 0777, 0666u);
#else
  EXPECT_EQ(status.st_mode & 0777, 0600u);
#endif

  // Taken names are skipped, whoever made them; digits are upper case.
  for (const char* taken :
       {"hx0000.d", "hx0001.d", "hx0002.d", "hx0003.d", "hx0004.d", "hx0005.d",
        "hx0006.d", "hx0007.d", "hx0008.d", "hx0009.d", "hx000B.d"}) {
    ASSERT_TRUE(scratch_.CreateFile(taken));
  }
  // 0000 to 0009 are taken, so the first call gets 000A. That file now exists and 000B was made
  // above, so the second call moves on to 000C.
  EXPECT_EQ(CreateUnique(dir.get(), "hx", "d").name, "hx000A.d");
  EXPECT_EQ(CreateUnique(dir.get(), "hx", "d").name, "hx000C.d");
}

TEST_F(DirInterfaceTest, FailedCreationNamesTheCauseAndLeavesTheOutValue) {
  ASSERT_TRUE(scratch_.CreateFile("plain"));
  struct Case {
    std::string directory;
    const char* message;
    int number;
  } const cases[] = {
      {scratch_.PathOf("missing"),
       "QEVUtilsDirImpl::createNewFile: Invalid filename", ENOENT},
#if defined(_WIN32)
      // Windows finds no directory of that name.
      {scratch_.PathOf("plain"),
       "QEVUtilsDirImpl::createNewFile: Invalid filename", ENOENT},
#else
      {scratch_.PathOf("plain"),
       "QEVUtilsDirImpl::createNewFile: Unknown error", ENOTDIR},
#endif
  };
  // A missing directory gives ENOENT, which has a text of its own. A plain file in the directory's
  // place gives ENOTDIR on POSIX, which falls back to "Unknown error" while the number still tells
  // the cause.
  for (const Case& c : cases) {
    ContainerRef dir = Dir(c.directory);
    Atom prefix("tf"), extension("dat");
    QEVAtom name = reinterpret_cast<QEVAtom>(&name);
    ExpectDirError(TakeError(dirProcs_.CreateUniqueFilename(
                       &name, dir.get(), prefix.get(), extension.get())),
                   c.message, c.number);
    EXPECT_EQ(name, reinterpret_cast<QEVAtom>(&name));
  }
}

TEST_F(DirInterfaceTest, DeleteRenameAndExistsWorkOnNamesInTheDirectory) {
  ContainerRef dir = TempDir();
  ASSERT_TRUE(scratch_.CreateFile("a"));
  ASSERT_TRUE(qev_test::MakeDirectory(scratch_.PathOf("sub")));

  EXPECT_EQ(Exists(dir.get(), "a"), 1);
  EXPECT_EQ(Exists(dir.get(), "sub"), 1);
  EXPECT_EQ(Exists(dir.get(), "b"), 0);
  // Here "a" is a regular file, so nothing can lie below it. The lookup has to answer 0 for such a
  // path, just as for a name that is missing.
  EXPECT_EQ(Exists(dir.get(), "a/below"), 0);

  EXPECT_FALSE(Rename(dir.get(), "a", "b").is_error);
  EXPECT_EQ(Exists(dir.get(), "a"), 0);
  EXPECT_EQ(Exists(dir.get(), "b"), 1);

  EXPECT_FALSE(Delete(dir.get(), "b").is_error);
  EXPECT_EQ(Exists(dir.get(), "b"), 0);
  EXPECT_EQ(scratch_.Entries(), std::vector<std::string>{"sub"});
}

TEST_F(DirInterfaceTest, FailedDeleteAndRenameNameTheCause) {
  ContainerRef dir = TempDir();
  ASSERT_TRUE(qev_test::MakeDirectory(scratch_.PathOf("full")));
  // The file inside is what makes the deletion of "full" fail on POSIX, where remove would take an
  // empty directory away.
  ASSERT_TRUE(scratch_.CreateFile("full/inside"));
  ASSERT_TRUE(scratch_.CreateFile("file"));

  ExpectDirError(Delete(dir.get(), "missing"),
                 "QEVUtilsDirImpl::Delete: Invalid filename", ENOENT);
#if defined(_WIN32)
  // The C runtime's remove deletes files only: a directory is refused.
  ExpectDirError(Delete(dir.get(), "full"),
                 "QEVUtilsDirImpl::Delete: Permission denied", EACCES);
#else
  ExpectDirError(Delete(dir.get(), "full"),
                 "QEVUtilsDirImpl::Delete: Unknown error", ENOTEMPTY);
#endif
  ExpectDirError(Rename(dir.get(), "missing", "other"),
                 "QEVUtilsDirImpl::Rename: Invalid filename", ENOENT);
#if defined(_WIN32)
  // Windows renames onto no existing name.
  ExpectDirError(Rename(dir.get(), "file", "full"),
                 "QEVUtilsDirImpl::Rename: Unknown error", EEXIST);
#else
  ExpectDirError(Rename(dir.get(), "file", "full"),
                 "QEVUtilsDirImpl::Rename: Unknown error", EISDIR);
#endif
  // A refused rename must leave its source in place.
  EXPECT_TRUE(scratch_.Exists("file"));
}

#if !defined(_WIN32)
TEST_F(DirInterfaceTest, ReadOnlyDirectoryGivesPermissionDenied) {
  if (qev_test::RunningAsRoot()) {
    GTEST_SKIP() << "root ignores permission bits";
  }
  ASSERT_EQ(mkdir(scratch_.PathOf("ro").c_str(), 0700), 0);
  ASSERT_TRUE(scratch_.CreateFile("ro/file"));
  // Creating, deleting and renaming need write permission on the directory, not on the file, so
  // 0500 blocks all three. The file has to be made before the permission is taken away.
  ASSERT_EQ(chmod(scratch_.PathOf("ro").c_str(), 0500), 0);
  ContainerRef dir = Dir(scratch_.PathOf("ro"));

  ExpectDirError(CreateUnique(dir.get(), "tf", "dat").error,
                 "QEVUtilsDirImpl::createNewFile: Permission denied", EACCES);
  ExpectDirError(Delete(dir.get(), "file"),
                 "QEVUtilsDirImpl::Delete: Permission denied", EACCES);
  ExpectDirError(Rename(dir.get(), "file", "other"),
                 "QEVUtilsDirImpl::Rename: Permission denied", EACCES);
}
#endif  // !_WIN32

TEST_F(DirInterfaceTest, ConcurrentCallersNeverShareAName) {
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 40;
  ContainerRef dir = TempDir();
  // Sized before the threads start, so each thread appends to its own list and no lock is needed;
  // the lists are read only after the joins.
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCallsEach; ++i) {
        names[t].push_back(CreateUnique(dir.get(), "mt", "tmp").name);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<std::string> distinct;
  for (const auto& list : names) distinct.insert(list.begin(), list.end());
  // A failed call would show up as an empty name. Then 8 times 40 calls must give 320 distinct
  // names, and 320 files on disk, so no reservation lacks a caller.
  EXPECT_EQ(distinct.count(""), 0u);
  EXPECT_EQ(distinct.size(), size_t{kThreads * kCallsEach});
  EXPECT_EQ(scratch_.Entries().size(), size_t{kThreads * kCallsEach});
}

TEST_F(DirInterfaceTest, AllCandidatesTakenIsReported) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine's file system needs half an hour for 65,536 files";
#endif
  // Takes all 65,536 names that four hexadecimal digits allow, ex0000. to exFFFF., in the
  // upper-case form the search itself uses.
  for (unsigned counter = 0; counter < 0x10000; ++counter) {
    char name[16];
    snprintf(name, sizeof name, "ex%04X.", counter);
    ASSERT_TRUE(scratch_.CreateFile(name));
  }
  ContainerRef dir = TempDir();
  // The error number is 0 because running out of candidates is not the failure of one system call.
  ExpectDirError(CreateUnique(dir.get(), "ex", "").error,
                 "QEVUtilsDirImpl::CreateUniqueFilename: "
                 "Cannot find a unique file spec",
                 0);
  EXPECT_EQ(CreateUnique(dir.get(), "ex", "x").name, "ex0000.x");
}

TEST_F(DirInterfaceTest, BadArgumentsAreRefusedWithAnError) {
  ContainerRef dir = TempDir();
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  Atom name("n");
  // Out-values that no failing call may touch.
  QEVContainer out_dir = reinterpret_cast<QEVContainer>(&out_dir);
  QEVAtom out_atom = reinterpret_cast<QEVAtom>(&out_atom);
  // Neither 0 nor 1, so a write of either answer by a failing FileExists would be noticed.
  unsigned char flag = 0xAA;
  struct Case {
    const char* what;
    QEVError error;
    bool invalid_argument;  // else the broker's lookup error
  };
  // Each call is made when its case is built; none may crash.
  const Case cases[] = {
      {"GetTempDir(null)", dirProcs_.GetTempDir(nullptr), true},
      {"GetCurrent(null)", dirProcs_.GetCurrent(nullptr), true},
      {"NewQEVUtilsDir(null out)",
       dirProcs_.NewQEVUtilsDir(nullptr, name.get()), true},
      {"NewQEVUtilsDir(null path)", dirProcs_.NewQEVUtilsDir(&out_dir, nullptr),
       true},
      {"FileExists(null out)",
       dirProcs_.FileExists(nullptr, dir.get(), name.get()), true},
      {"FileExists(null name)", dirProcs_.FileExists(&flag, dir.get(), nullptr),
       true},
      {"FileExists(null dir)", dirProcs_.FileExists(&flag, nullptr, name.get()),
       false},
      {"Delete(null name)", dirProcs_.Delete(dir.get(), nullptr), true},
      {"Delete(null dir)", dirProcs_.Delete(nullptr, name.get()), false},
      {"Rename(null old)", dirProcs_.Rename(dir.get(), nullptr, name.get()),
       true},
      {"Rename(null new)", dirProcs_.Rename(dir.get(), name.get(), nullptr),
       true},
      {"GetFilePathSpec(null out)",
       dirProcs_.GetFilePathSpec(nullptr, dir.get(), name.get()), true},
      {"GetFilePathSpec(null dir)",
       dirProcs_.GetFilePathSpec(&out_atom, nullptr, name.get()), false},
      {"GetFilePathSpec(stream as dir)",
       dirProcs_.GetFilePathSpec(&out_atom, QEVStreamAsContainer(stream.get()),
                                 name.get()),
       false},
      {"CreateUniqueFilename(null out)",
       dirProcs_.CreateUniqueFilename(nullptr, dir.get(), name.get(),
                                      name.get()),
       true},
      {"CreateUniqueFilename(null prefix)",
       dirProcs_.CreateUniqueFilename(&out_atom, dir.get(), nullptr,
                                      name.get()),
       true},
      {"CreateUniqueFilename(null extension)",
       dirProcs_.CreateUniqueFilename(&out_atom, dir.get(), name.get(),
                                      nullptr),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorInfo error = TakeError(c.error);
    EXPECT_TRUE(error.is_error);
    EXPECT_FALSE(error.message.empty());
    if (c.invalid_argument) {
      // The expected message takes its method name from the label: "Rename(null old)" is cut at
      // the parenthesis and gives "QEVUtilsDirImpl::Rename: Invalid argument". A new label must
      // therefore start with the exact method name.
      const char* parenthesis = std::strchr(c.what, '(');
      const std::string method(c.what, parenthesis);
      ExpectDirError(error, "QEVUtilsDirImpl::" + method + ": Invalid argument",
                     EINVAL);
    }
  }
  EXPECT_EQ(out_dir, reinterpret_cast<QEVContainer>(&out_dir));
  EXPECT_EQ(out_atom, reinterpret_cast<QEVAtom>(&out_atom));
  EXPECT_EQ(flag, 0xAA);
  // The refused CreateUniqueFilename calls must not have left a reserved file behind.
  EXPECT_TRUE(scratch_.Entries().empty());
}

TEST_F(DirInterfaceTest, OutOfHostResourcesLeaksNothing) {
  for (qevhost::Facility facility :
       {qevhost::Facility::kMemory, qevhost::Facility::kAtom,
        qevhost::Facility::kContainer}) {
    // Any step of the body may fail here, so it asserts nothing and goes on or returns early; what
    // counts is the state left behind.
    const int runs = RunWithEachFault(facility, [&] {
      QEVContainer dir = nullptr;
      if (TakeError(dirProcs_.GetTempDir(&dir)).is_error) return;
      ContainerRef held(dir);
      NameOutcome created = CreateUnique(dir, "oom", "x");
      PathSpec(dir, "p");
      // A name that did reach the caller is the caller's to remove. Doing so in each run means
      // that a file found afterwards can only be one whose name was lost.
      if (!created.name.empty()) unlink(scratch_.PathOf(created.name).c_str());
    });
    EXPECT_GT(runs, 1);
    // A reservation whose name could not be handed out was given back.
    EXPECT_TRUE(scratch_.Entries().empty());
  }
}

}  // namespace
