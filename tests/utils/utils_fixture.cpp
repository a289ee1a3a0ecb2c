/*
 * Carries out the fixture's calls to the published directory procedures. SetUp fetches both
 * procedure tables from the broker, and the other methods rely on them being complete. The
 * wrappers turn strings into atoms that live for the duration of the call, pass the answer through
 * TakeError and give results back as owned handles or plain values, so tests have nothing to
 * release by hand.
 */
#include "utils/utils_fixture.h"

#include <errno.h>

using qevhost::Atom;
using qevhost::ContainerRef;
using qevhost::ErrorInfo;
using qevhost::TakeError;

void ExpectDirError(const ErrorInfo& error, const std::string& message,
                    int number) {
  EXPECT_TRUE(error.is_error);
  EXPECT_EQ(error.message, message);
  EXPECT_EQ(error.component, "QEVUtilsDir");
  EXPECT_EQ(error.id, number);
}

void UtilsTest::SetUp() {
  ModuleTest::SetUp();
  // A fatal failure in the base SetUp returns only from that function, so it has to be checked
  // here before the broker is used.
  if (HasFatalFailure()) return;
  dirProcs_ = DirProcs(broker());
  tempFileProcs_ = TempFileStreamProcs(broker());
  ASSERT_TRUE(dirProcs_.complete() && tempFileProcs_.complete());
}

ContainerRef UtilsTest::TempDir() {
  QEVContainer dir = nullptr;
  EXPECT_FALSE(TakeError(dirProcs_.GetTempDir(&dir)).is_error);
  return ContainerRef(dir);
}

ContainerRef UtilsTest::Dir(const std::string& path) {
  Atom text(path);
  QEVContainer dir = nullptr;
  EXPECT_FALSE(TakeError(dirProcs_.NewQEVUtilsDir(&dir, text.get())).is_error);
  return ContainerRef(dir);
}

namespace {

std::string TakeAtomText(QEVAtom atom) {
  // Adopt takes over the reference the procedure handed out and drops it on return; the null left
  // by a failure gives "".
  Atom held = Atom::Adopt(atom);
  return held ? held.text() : "";
}

}  // namespace

NameOutcome UtilsTest::PathSpec(QEVContainer dir, const std::string& name) {
  Atom text(name);
  QEVAtom path = nullptr;
  NameOutcome outcome;
  outcome.error = TakeError(dirProcs_.GetFilePathSpec(&path, dir, text.get()));
  outcome.name = TakeAtomText(path);
  return outcome;
}

NameOutcome UtilsTest::CreateUnique(QEVContainer dir, const std::string& prefix,
                                    const std::string& extension) {
  Atom prefix_atom(prefix);
  Atom extension_atom(extension);
  QEVAtom name = nullptr;
  NameOutcome outcome;
  outcome.error = TakeError(dirProcs_.CreateUniqueFilename(
      &name, dir, prefix_atom.get(), extension_atom.get()));
  outcome.name = TakeAtomText(name);
  return outcome;
}

ErrorInfo UtilsTest::Delete(QEVContainer dir, const std::string& name) {
  Atom text(name);
  return TakeError(dirProcs_.Delete(dir, text.get()));
}

ErrorInfo UtilsTest::Rename(QEVContainer dir, const std::string& from,
                            const std::string& to) {
  Atom from_atom(from);
  Atom to_atom(to);
  return TakeError(dirProcs_.Rename(dir, from_atom.get(), to_atom.get()));
}

int UtilsTest::Exists(QEVContainer dir, const std::string& name) {
  Atom text(name);
  // Neither 0 nor 1, so a call that succeeds without setting the flag shows up as 170.
  unsigned char flag = 0xAA;
  if (TakeError(dirProcs_.FileExists(&flag, dir, text.get())).is_error)
    return -1;
  return flag;
}

void UtilsTest::ExpectPathsOfAText(std::initializer_list<PathOfAText> cases) {
  for (const PathOfAText& c : cases) {
    ContainerRef dir = Dir(c.directory);
    NameOutcome outcome = PathSpec(dir.get(), "a.txt");
    EXPECT_FALSE(outcome.error.is_error);
    EXPECT_EQ(outcome.name, c.path) << "directory '" << c.directory << "'";
  }
}

void UtilsTest::ExpectTempDirTooLong() {
  // The variable's own address serves as a marker: it is neither null nor a container, so a
  // refused call that overwrites the out-value is caught by the last check.
  QEVContainer dir = reinterpret_cast<QEVContainer>(&dir);
  ExpectDirError(TakeError(dirProcs_.GetTempDir(&dir)),
                 "QEVUtilsDirImpl::GetTempDir: Cannot get temp dir",
                 ENAMETOOLONG);
  EXPECT_EQ(dir, reinterpret_cast<QEVContainer>(&dir));
}
