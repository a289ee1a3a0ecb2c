/*
 * Turns a file operation and an errno into a constant text. The operation picks a set of three
 * texts and the errno picks one of them. The answers are string literals, so callers may keep the
 * pointer and never free it.
 */
#include "utils/dir_messages.h"

#include <cerrno>

namespace NQEVUtilsImpl {

namespace {

struct FailureTexts {
  const char* invalid_filename;
  const char* permission_denied;
  const char* unknown_error;
};

const FailureTexts& TextsFor(FileOperation operation) {
  static const FailureTexts kDelete = {
      "QEVUtilsDirImpl::Delete: Invalid filename",
      "QEVUtilsDirImpl::Delete: Permission denied",
      "QEVUtilsDirImpl::Delete: Unknown error"};
  static const FailureTexts kRename = {
      "QEVUtilsDirImpl::Rename: Invalid filename",
      "QEVUtilsDirImpl::Rename: Permission denied",
      "QEVUtilsDirImpl::Rename: Unknown error"};
  static const FailureTexts kCreateNewFile = {
      "QEVUtilsDirImpl::createNewFile: Invalid filename",
      "QEVUtilsDirImpl::createNewFile: Permission denied",
      "QEVUtilsDirImpl::createNewFile: Unknown error"};
  // Without a default label, a compiler that checks switches can report an enumerator added
  // without a case. The return after the switch covers kCreateNewFile.
  switch (operation) {
    case FileOperation::kDelete:
      return kDelete;
    case FileOperation::kRename:
      return kRename;
    case FileOperation::kCreateNewFile:
      break;
  }
  return kCreateNewFile;
}

}  // namespace

const char* FileOperationFailure(FileOperation operation, int error_number) {
  const FailureTexts& texts = TextsFor(operation);
  // For example, kRename with EACCES gives "QEVUtilsDirImpl::Rename: Permission denied", while
  // EEXIST falls through to the unknown error.
  if (error_number == ENOENT) return texts.invalid_filename;
  if (error_number == EACCES) return texts.permission_denied;
  return texts.unknown_error;
}

}  // namespace NQEVUtilsImpl
