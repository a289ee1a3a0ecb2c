// The failure texts of the directory utilities. Failures of the file
// operations are told apart by the errno of the failing call.
#ifndef QEV_UTILS_DIR_MESSAGES_H_
#define QEV_UTILS_DIR_MESSAGES_H_

namespace NQEVUtilsImpl {

// Component of every error the directory utilities raise.
constexpr const char kDirComponent[] = "QEVUtilsDir";

constexpr const char kCannotGetTempDir[] =
    "QEVUtilsDirImpl::GetTempDir: Cannot get temp dir";
constexpr const char kCannotGetCurrentDir[] =
    "QEVUtilsDirImpl::GetCurrent: Cannot get current dir";
constexpr const char kNoUniqueFileSpec[] =
    "QEVUtilsDirImpl::CreateUniqueFilename: Cannot find a unique file spec";

// The file operations whose failure text depends on errno.
enum class FileOperation { kDelete, kRename, kCreateNewFile };

// "Invalid filename" for ENOENT, "Permission denied" for EACCES, "Unknown
// error" for anything else, each after the operation's own prefix.
const char* FileOperationFailure(FileOperation operation, int error_number);

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_DIR_MESSAGES_H_
