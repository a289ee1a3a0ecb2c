#include "utils/temp_file_stream_factory.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "qev/temp_file_stream.h"
#include "runtime/boundary.h"
#include "runtime/errors.h"
#include "runtime/proc_table.h"
#include "utils/dir_client.h"
#include "utils/dir_object.h"
#include "utils/path_composition.h"
#include "utils/temp_file_stream.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVContainerRef;
using QEV_T_MT::CQEVStringAtom;

namespace {

// Room for the counter and the dot of a unique name (prefix####.extension)
// and more: the path of the reserved file never needs to grow its buffer.
constexpr size_t kUniqueNameSlack = 32;

// A new TempFileStream on the reserved file at `path`. When the stream
// cannot be made the file is removed before the failure goes on, so that no
// file is left behind; the removal allocates nothing, since the failure may
// be that memory ran out.
TempFileStream* NewStreamOnReservedFile(std::string* path,
                                        const CQEVStringAtom& mode,
                                        const CQEVContainerRef& dir,
                                        const CQEVStringAtom& name) {
  try {
    return new TempFileStream(std::move(*path), mode.Text(), dir, name);
  } catch (...) {
    RemoveReservedFile(dir, name, *path);
    throw;
  }
}

// The answer on success carries no reference: the broker's stream owns the
// TempFileStream, and the handle that held the stream gives its reference up
// without deleting it.
QEVError QEV_CALL NewTempFileStream(QEVStream* out, const char* prefix,
                                    const char* extension, const char* mode) {
  return QEV_T_MT::ErrorReturningBoundary([&] {
    if (out == nullptr || prefix == nullptr || extension == nullptr ||
        mode == nullptr) {
      throw QEV_T_MT::CQEVError(
          "TempFileStream::NewTempFileStream: Invalid argument", "", EINVAL);
    }
    CQEVContainerRef dir;  // declared first: released after the atoms
    const CQEVStringAtom prefix_atom(prefix);
    const CQEVStringAtom extension_atom(extension);
    const CQEVStringAtom mode_atom(mode);
    dir = ClientGetTempDir();
    // While GetFilePathSpec is the module's own, the path of the file is
    // composed as it composes it, in a buffer made before the file exists,
    // so that from its creation on nothing needs memory to remove it.
    // Otherwise the interface composes it.
    std::string path;
    const char* directory = nullptr;
    if (ClientFilePathSpecIsOwn()) {
      directory = FindDirObject(dir.Get()).Path();
      path.reserve(std::strlen(directory) + 1 + std::strlen(prefix) +
                   std::strlen(extension) + kUniqueNameSlack);
    }
    const CQEVStringAtom name =
        ClientCreateUniqueFilename(dir, prefix_atom, extension_atom);
    if (directory != nullptr) {
      ComposePathInto(&path, directory, name.Text());
    } else {
      path = ClientGetFilePathSpec(dir, name).Text();
    }
    QEVStream stream = QEV_T_MT::NewClientStreamFor(
        NewStreamOnReservedFile(&path, mode_atom, dir, name));
    // Without a stream factory the TempFileStream was deleted, and with it
    // the file.
    if (stream == nullptr) QEV_T_MT::ThrowMissingInterface();
    CQEVContainerRef held(QEVStreamAsContainer(stream));
    *out = QEVContainerAsStream(held.Detach());
  });
}

const QEV_T_MT::QEVProcEntry kTempFileStreamProcs[] = {
    QEV_UTILS_TEMP_FILE_STREAM_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace

bool RegisterTempFileStreamFactory() {
  return QEV_T_MT::QEVRegisterProcs(kTempFileStreamProcs,
                                    std::size(kTempFileStreamProcs),
                                    QEV_UTILS_TEMP_FILE_STREAM_FACTORY);
}

}  // namespace NQEVUtilsImpl
