// Handles on streams that somebody else made: the module reads and writes
// them through their methods, found per stream signature and level in the
// cached method tables.
#ifndef QEV_RUNTIME_STREAM_HANDLES_H_
#define QEV_RUNTIME_STREAM_HANDLES_H_

#include <cstdint>

#include "qev/stream.h"
#include "runtime/container_ref.h"
#include "runtime/proc_table.h"

namespace QEV_T_MT {

// Holds one reference to a stream with the simple and rewindable methods.
// The slots are those of the cached nodes, not copies.
class CQEVRewindableStream {
 public:
  // Attaches stream and fetches its simple and rewindable tables; raises
  // "invalid container" when the stream is refused or lacks a method, and
  // then holds no reference.
  explicit CQEVRewindableStream(QEVStream stream);

  // The count of bytes read into buffer; 0 at the end of the data.
  uint32_t Read(void* buffer, uint32_t size);
  void Write(const void* bytes, uint32_t count);

  QEVStream Stream() const { return QEVContainerAsStream(container_.Get()); }

  // Gives the reference up at once, which closes a file stream that nobody
  // else holds. Only destruction may follow.
  void ReleaseStream() noexcept { container_.Reset(); }

 private:
  CQEVContainerRef container_;
  QEVProcSlot* simple_;
  QEVProcSlot* rewindable_;
};

// Adds the positionable methods.
class CQEVPositionableStream : public CQEVRewindableStream {
 public:
  // As CQEVRewindableStream, and the positionable table too.
  explicit CQEVPositionableStream(QEVStream stream);

  // The current byte position.
  uint32_t Mark();
  // Both integers are passed on unchanged; second 0 counts from the start.
  void Seek(uint32_t position, int32_t second = 0);

 private:
  QEVProcSlot* positionable_;
};

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_STREAM_HANDLES_H_
