#include "utils/utils_fixture.h"

using qevhost::Atom;
using qevhost::ContainerRef;
using qevhost::ErrorInfo;
using qevhost::TakeError;

void UtilsTest::SetUp() {
  ModuleTest::SetUp();
  if (HasFatalFailure()) return;
#define QEV_FIND_DIR_PROC(method, procType, ctype) \
  Published<ctype>(QEV_UTILS_DIR_INTERFACE, #method, procType)
  getTempDir_ = QEV_FIND_DIR_PROC(GetTempDir, "QEVUtilsDirGetTempDir",
                                  QEVUtilsDirGetTempDir);
  getCurrent_ = QEV_FIND_DIR_PROC(GetCurrent, "QEVUtilsDirGetCurrent",
                                  QEVUtilsDirGetCurrent);
  newDir_ = QEV_FIND_DIR_PROC(NewQEVUtilsDir, "QEVUtilsDirNewQEVUtilsDir",
                              QEVUtilsDirNewQEVUtilsDir);
  fileExists_ = QEV_FIND_DIR_PROC(FileExists, "QEVUtilsDirFileExists",
                                  QEVUtilsDirFileExists);
  delete_ = QEV_FIND_DIR_PROC(Delete, "QEVUtilsDirDelete", QEVUtilsDirDelete);
  rename_ = QEV_FIND_DIR_PROC(Rename, "QEVUtilsDirRename", QEVUtilsDirRename);
  getFilePathSpec_ =
      QEV_FIND_DIR_PROC(GetFilePathSpec, "QEVUtilsDirGetFilePathSpec",
                        QEVUtilsDirGetFilePathSpec);
  createUniqueFilename_ =
      QEV_FIND_DIR_PROC(CreateUniqueFilename, "QEVUtilsDirCreateUniqueFilename",
                        QEVUtilsDirCreateUniqueFilename);
#undef QEV_FIND_DIR_PROC
  newTempFileStream_ = Published<QEVUtilsNewTempFileStreamProc>(
      QEV_UTILS_TEMP_FILE_STREAM_FACTORY, "NewTempFileStream",
      "_QEVUtilsNewTempFileStreamProc_NewTempFileStream");
  ASSERT_TRUE(getTempDir_ && getCurrent_ && newDir_ && fileExists_ && delete_ &&
              rename_ && getFilePathSpec_ && createUniqueFilename_ &&
              newTempFileStream_);
}

ContainerRef UtilsTest::TempDir() {
  QEVContainer dir = nullptr;
  EXPECT_FALSE(TakeError(getTempDir_(&dir)).is_error);
  return ContainerRef(dir);
}

ContainerRef UtilsTest::Dir(const std::string& path) {
  Atom text(path);
  QEVContainer dir = nullptr;
  EXPECT_FALSE(TakeError(newDir_(&dir, text.get())).is_error);
  return ContainerRef(dir);
}

namespace {

std::string TakeAtomText(QEVAtom atom) {
  Atom held = Atom::Adopt(atom);
  return held ? held.text() : "";
}

}  // namespace

NameOutcome UtilsTest::PathSpec(QEVContainer dir, const std::string& name) {
  Atom text(name);
  QEVAtom path = nullptr;
  NameOutcome outcome;
  outcome.error = TakeError(getFilePathSpec_(&path, dir, text.get()));
  outcome.name = TakeAtomText(path);
  return outcome;
}

NameOutcome UtilsTest::CreateUnique(QEVContainer dir, const std::string& prefix,
                                    const std::string& extension) {
  Atom prefix_atom(prefix);
  Atom extension_atom(extension);
  QEVAtom name = nullptr;
  NameOutcome outcome;
  outcome.error = TakeError(createUniqueFilename_(&name, dir, prefix_atom.get(),
                                                  extension_atom.get()));
  outcome.name = TakeAtomText(name);
  return outcome;
}

ErrorInfo UtilsTest::Delete(QEVContainer dir, const std::string& name) {
  Atom text(name);
  return TakeError(delete_(dir, text.get()));
}

ErrorInfo UtilsTest::Rename(QEVContainer dir, const std::string& from,
                            const std::string& to) {
  Atom from_atom(from);
  Atom to_atom(to);
  return TakeError(rename_(dir, from_atom.get(), to_atom.get()));
}

int UtilsTest::Exists(QEVContainer dir, const std::string& name) {
  Atom text(name);
  unsigned char flag = 0xAA;
  if (TakeError(fileExists_(&flag, dir, text.get())).is_error) return -1;
  return flag;
}
