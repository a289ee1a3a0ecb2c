// A read-only positionable stream over bytes that the caller keeps alive,
// offered to the broker as a client stream, through which the module reads
// the objects of a TypeA input without a copy of it.
//
// Stream positions are 32 bits; an input may be longer. Positions therefore
// count from a base that the caller moves to each object's start (Restart),
// and reach `reach` bytes past it: an object may be up to `reach` bytes
// long wherever it stands in the input. A Read that would pass the reach
// while the input goes on fails with a message saying so, rather than
// answering an end that is not there. Not thread-safe.
#ifndef QEV_TOOLS_QEVTOOL_VIEW_STREAM_H_
#define QEV_TOOLS_QEVTOOL_VIEW_STREAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "qev/stream.h"
#include "qevhost/broker.h"

namespace qevtool {

class ViewStream {
 public:
  // Makes the stream on `broker` with positions from byte 0 of `bytes`;
  // *stream gets the new container (no reference yet), or stays null with
  // the failure's message answered. The broker owns the object from the
  // call on and deletes it with the stream; it lives while the stream does.
  static std::string Open(qevhost::Broker& broker, std::string_view bytes,
                          uint32_t reach, QEVStream* stream,
                          ViewStream** object);

  // Positions now count from byte `start` of the bytes, where the stream
  // stands.
  void Restart(uint64_t start) { base_ = position_ = start; }
  // The byte of the bytes at which the stream stands.
  uint64_t position() const { return position_; }

 private:
  ViewStream(std::string_view bytes, uint32_t reach)
      : bytes_(bytes), reach_(reach) {}

  // The client-stream callbacks; the object comes first.
  static QEVError QEV_CALL Read(void* object, uint32_t* count, void* buffer,
                                uint32_t size);
  static QEVError QEV_CALL Write(void* object, const void* bytes,
                                 uint32_t count);
  static QEVError QEV_CALL Copy(void* object, QEVStream* out);
  static QEVError QEV_CALL Rewind(void* object);
  static QEVError QEV_CALL Mark(void* object, uint32_t* position);
  static QEVError QEV_CALL Seek(void* object, uint32_t position,
                                int32_t origin);
  static void QEV_CALL Destroy(void* object);

  // The end of what positions reach: the base plus the reach, or the end of
  // the bytes when that comes first.
  uint64_t End() const;

  const std::string_view bytes_;
  const uint32_t reach_;
  uint64_t base_ = 0;
  uint64_t position_ = 0;
};

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_VIEW_STREAM_H_
