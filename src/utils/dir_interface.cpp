#include "utils/dir_interface.h"

#include <cerrno>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "qev/utils_dir.h"
#include "runtime/boundary.h"
#include "runtime/errors.h"
#include "runtime/proc_table.h"
#include "runtime/string_atom.h"
#include "utils/dir_messages.h"
#include "utils/dir_object.h"
#include "utils/path_composition.h"
#include "utils/unique_file.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVError;
using QEV_T_MT::CQEVStringAtom;
using QEV_T_MT::ErrorReturningBoundary;

namespace {

[[noreturn]] void ThrowDirError(const char* message, int error_number) {
  throw CQEVError(message, kDirComponent, error_number);
}

// Null out-parameters and atoms that the host cannot read are refused with
// an error of this module's own, before anything is touched.
[[noreturn]] void ThrowInvalidArgument(const char* procedure) {
  const std::string message =
      std::string("QEVUtilsDirImpl::") + procedure + ": Invalid argument";
  ThrowDirError(message.c_str(), EINVAL);
}

// A file operation's errno, 0 on success, raised with its failure text.
void ThrowIfFailed(FileOperation operation, int error_number) {
  if (error_number != 0) {
    ThrowDirError(FileOperationFailure(operation, error_number), error_number);
  }
}

// Runs first in procedures with an out-parameter, so that a null one is refused before a file is
// created or a container made that could not be handed back.
void RequireOut(const void* out, const char* procedure) {
  if (out == nullptr) ThrowInvalidArgument(procedure);
}

// The caller's atom, held for the duration of the call.
CQEVStringAtom BorrowAtom(QEVAtom atom, const char* procedure) {
  // Share rather than Adopt: the reference stays the caller's, and the handle must not use it up
  // when it is destroyed.
  CQEVStringAtom held = CQEVStringAtom::Share(atom);
  if (held.Text() == nullptr) ThrowInvalidArgument(procedure);
  return held;
}

// The name is borrowed while the arguments are evaluated, so an unreadable name is reported ahead
// of a bad container. The result is a string of its own and outlives the temporary atom.
std::string PathOf(QEVContainer dir, const CQEVStringAtom& name) {
  return ComposePath(FindDirObject(dir).Path(), name.Text());
}

QEVError QEV_CALL GetTempDir(QEVContainer* out) {
  return ErrorReturningBoundary([&] {
    RequireOut(out, "GetTempDir");
    std::string path;
    if (!qev_platform::GetTempDirectory(&path)) {
      // errno is picked up directly after the failing call; another call placed between the two
      // could overwrite it.
      ThrowDirError(kCannotGetTempDir, errno);
    }
    *out = NewDirObject(path.c_str());
  });
}

QEVError QEV_CALL GetCurrent(QEVContainer* out) {
  return ErrorReturningBoundary([&] {
    RequireOut(out, "GetCurrent");
    std::string path;
    if (!qev_platform::GetCurrentDirectory(&path)) {
      ThrowDirError(kCannotGetCurrentDir, errno);
    }
    *out = NewDirObject(path.c_str());
  });
}

QEVError QEV_CALL NewQEVUtilsDir(QEVContainer* out, QEVAtom path) {
  return ErrorReturningBoundary([&] {
    RequireOut(out, "NewQEVUtilsDir");
    *out = NewDirObject(BorrowAtom(path, "NewQEVUtilsDir"));
  });
}

// A missing file is an answer of 0 and not an error. Errors come from a null outFlag, an
// unreadable name or a container without a directory object.
QEVError QEV_CALL FileExists(unsigned char* outFlag, QEVContainer dir,
                             QEVAtom name) {
  return ErrorReturningBoundary([&] {
    RequireOut(outFlag, "FileExists");
    const std::string path = PathOf(dir, BorrowAtom(name, "FileExists"));
    *outFlag = qev_platform::PathHasStatus(path.c_str()) ? 1 : 0;
  });
}

QEVError QEV_CALL Delete(QEVContainer dir, QEVAtom name) {
  return ErrorReturningBoundary([&] {
    const std::string path = PathOf(dir, BorrowAtom(name, "Delete"));
    ThrowIfFailed(FileOperation::kDelete,
                  qev_platform::RemoveFile(path.c_str()));
  });
}

QEVError QEV_CALL Rename(QEVContainer dir, QEVAtom oldName, QEVAtom newName) {
  return ErrorReturningBoundary([&] {
    // Both names are resolved against the same directory before the file system is touched, so a
    // bad newName leaves the old file in place.
    const std::string from = PathOf(dir, BorrowAtom(oldName, "Rename"));
    const std::string to = PathOf(dir, BorrowAtom(newName, "Rename"));
    ThrowIfFailed(FileOperation::kRename,
                  qev_platform::RenameFile(from.c_str(), to.c_str()));
  });
}

// Pure text composition: the file need not exist, and the platform is not asked about it.
QEVError QEV_CALL GetFilePathSpec(QEVAtom* outPath, QEVContainer dir,
                                  QEVAtom name) {
  return ErrorReturningBoundary([&] {
    RequireOut(outPath, "GetFilePathSpec");
    const std::string path = PathOf(dir, BorrowAtom(name, "GetFilePathSpec"));
    *outPath = CQEVStringAtom(path.c_str()).Detach();
  });
}

QEVError QEV_CALL CreateUniqueFilename(QEVAtom* outName, QEVContainer dir,
                                       QEVAtom prefix, QEVAtom extension) {
  return ErrorReturningBoundary([&] {
    RequireOut(outName, "CreateUniqueFilename");
    // Points into the directory object and is not a copy, so the caller's container has to stay
    // alive for the whole call. Here the container is looked up before the atoms, so a bad one is
    // reported first.
    const char* directory = FindDirObject(dir).Path();
    const CQEVStringAtom prefix_held =
        BorrowAtom(prefix, "CreateUniqueFilename");
    const CQEVStringAtom extension_held =
        BorrowAtom(extension, "CreateUniqueFilename");
    // When this comes back without a failure, the empty file already exists on disk; from here on
    // an error path has to remove it.
    UniqueFileReservation reservation =
        ReserveUniqueFile(directory, prefix_held.Text(), extension_held.Text());
    if (reservation.failure != nullptr) {
      // The error number is 0 when the search ran out of candidates, since no single call failed
      // in that case.
      ThrowDirError(reservation.failure, reservation.error_number);
    }
    try {
      *outName = CQEVStringAtom(reservation.name.c_str()).Detach();
    } catch (...) {
      // The caller never learns the name: give the reservation back.
      qev_platform::RemoveFile(
          ComposePath(directory, reservation.name.c_str()).c_str());
      throw;
    }
  });
}

// Expanded from QEV_UTILS_DIR_METHODS, the same list from which the client builds its view and
// name rows, so a procedure is added to that list and defined here.
const QEV_T_MT::QEVProcEntry kUtilsDirProcs[] = {
    QEV_UTILS_DIR_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace

const QEV_T_MT::QEVProcEntry* OwnUtilsDirProcs() { return kUtilsDirProcs; }

bool RegisterUtilsDirInterface() {
  return QEV_T_MT::QEVRegisterProcs(kUtilsDirProcs, std::size(kUtilsDirProcs),
                                    QEV_UTILS_DIR_INTERFACE);
}

}  // namespace NQEVUtilsImpl
