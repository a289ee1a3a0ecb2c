#include "utils/temp_file_stream_factory.h"

#include <cerrno>
#include <iterator>

#include "qev/temp_file_stream.h"
#include "runtime/boundary.h"
#include "runtime/errors.h"
#include "runtime/proc_table.h"
#include "utils/dir_client.h"
#include "utils/temp_file_stream.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVContainerRef;
using QEV_T_MT::CQEVStringAtom;

namespace {

// A new TempFileStream on a file reserved in dir. When the file cannot be
// opened the reservation is given back before the failure goes on, so that
// no file is left behind.
TempFileStream* NewStreamOnReservedFile(const CQEVContainerRef& dir,
                                        const CQEVStringAtom& name,
                                        const CQEVStringAtom& mode) {
  try {
    return new TempFileStream(dir, name, mode.Text());
  } catch (...) {
    try {
      ClientDelete(dir, name);
    } catch (...) {
    }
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
    const CQEVStringAtom name =
        ClientCreateUniqueFilename(dir, prefix_atom, extension_atom);
    QEVStream stream = QEV_T_MT::NewClientStreamFor(
        NewStreamOnReservedFile(dir, name, mode_atom));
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
