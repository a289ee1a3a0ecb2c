// TempFileStream: the module's positionable stream on a reserved file of the
// temporary directory. It does no file input or output itself: every
// operation is forwarded to a host file stream opened on the file, and the
// file is deleted when the stream is destroyed.
#ifndef QEV_UTILS_TEMP_FILE_STREAM_H_
#define QEV_UTILS_TEMP_FILE_STREAM_H_

#include <cstdint>
#include <string>

#include "qev/types.h"
#include "runtime/client_stream.h"
#include "runtime/container_ref.h"
#include "runtime/stream_handles.h"
#include "runtime/string_atom.h"

namespace NQEVUtilsImpl {

class TempFileStream : public QEV_T_MT::QEVClientPositionableStream {
 public:
  // Opens the reserved file at `path` (the file `name` of `dir`) with the
  // host's NewPositionableFileStream in the given mode, then takes the path
  // over (`path` is left empty). Raises the host's error when the file
  // cannot be opened; the caller then still owns the reserved file and its
  // path.
  TempFileStream(std::string&& path, const char* mode,
                 const QEV_T_MT::CQEVContainerRef& dir,
                 const QEV_T_MT::CQEVStringAtom& name);
  // Closes the file and deletes it with RemoveReservedFile; failures are
  // ignored (the file may then remain).
  ~TempFileStream() override;

  uint32_t Read(void* buffer, uint32_t size) override;
  void Write(const void* bytes, uint32_t count) override;
  void Rewind() override;
  // Not supported: raises
  // "TempFileStream::CreateIndependentlyPositionableStream not implemented".
  QEVStream CreateIndependentlyPositionableStream() override;
  void Seek(uint32_t position, int32_t second) override;
  uint32_t Mark() override;

 private:
  QEV_T_MT::CQEVPositionableStream inner_;
  std::string path_;  // taken over once inner_ is open
  QEV_T_MT::CQEVContainerRef dir_;
  QEV_T_MT::CQEVStringAtom name_;
};

// Deletes the file `name` of `dir`, at `path`, as the directory interface's
// Delete does: while that procedure is the module's own, by its path, which
// allocates nothing, so that it works when memory has run out; otherwise
// through the interface. Failures are ignored.
void RemoveReservedFile(const QEV_T_MT::CQEVContainerRef& dir,
                        const QEV_T_MT::CQEVStringAtom& name,
                        const std::string& path) noexcept;

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_TEMP_FILE_STREAM_H_
