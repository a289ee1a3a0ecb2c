// The host's own streams. Each HostStream is the primary instance of a stream
// container (check value kLiveStream) and is deleted when the container is
// destroyed. The stream procedures registered under every stream signature
// find it there and call it; each answers an error, null on success.
#ifndef QEVHOST_SRC_HOST_STREAM_H_
#define QEVHOST_SRC_HOST_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>

#include "qev/stream.h"
#include "state.h"

namespace qevhost {

class HostStream {
 public:
  explicit HostStream(Broker::State* state) : state_(state) {}
  virtual ~HostStream() = default;
  HostStream(const HostStream&) = delete;
  HostStream& operator=(const HostStream&) = delete;

  // *count is 0 on entry; 0 bytes read means the end of the data.
  virtual QEVError Read(uint32_t* count, void* buffer, uint32_t size) = 0;
  virtual QEVError Write(const void* bytes, uint32_t count) = 0;
  virtual QEVError CreateRewindable(QEVStream* out) {
    return CreatePositionable(out);
  }
  virtual QEVError Rewind() { return Seek(0, 0); }
  virtual QEVError CreatePositionable(QEVStream* out) = 0;
  virtual QEVError Mark(uint32_t* position) = 0;
  virtual QEVError Seek(uint32_t position, int32_t origin) = 0;

  // The broker is going away: release nothing outside the host.
  virtual void Abandon() {}

 protected:
  Broker::State* state() const { return state_; }

 private:
  Broker::State* const state_;
};

// Wraps `stream` in a new stream container of that kind's signature, with no
// reference. On failure the stream is deleted and an error answered.
QEVError PublishStream(Broker::State* state, std::unique_ptr<HostStream> stream,
                       StreamKind kind, QEVStream* out);

// The position that Seek(position, origin) asks for, from `current` in data
// of `size` bytes. False (with *why) for an unknown origin or a position
// outside 0 .. UINT32_MAX.
bool ResolveSeek(uint64_t current, uint64_t size, uint32_t position,
                 int32_t origin, uint32_t* result, std::string* why);

// The streams of each kind. Each answers null when out of memory.
std::unique_ptr<HostStream> NewMemoryStream(Broker::State* state);
std::unique_ptr<HostStream> NewBufferStream(Broker::State* state,
                                            BufferRecord* buffer);
// Opens the file; on failure answers null with the reason in *error, which
// is left empty when memory ran out.
std::unique_ptr<HostStream> OpenFileStream(Broker::State* state,
                                           const char* path, const char* mode,
                                           std::string* error);

// Client callbacks; the ones a level lacks are null.
struct ClientCallbacks {
  QEVClientReadCb read = nullptr;
  QEVClientWriteCb write = nullptr;
  QEVClientCreateIndependentlyRewindableStreamCb create_rewindable = nullptr;
  QEVClientRewindCb rewind = nullptr;
  QEVClientCreateIndependentlyPositionableStreamCb create_positionable =
      nullptr;
  QEVClientMarkCb mark = nullptr;
  QEVClientSeekCb seek = nullptr;
  QEVClientDestroyCb destroy = nullptr;
};
// Owns `object` from the call on: destroy(object) runs when the stream goes,
// also when null is answered.
std::unique_ptr<HostStream> NewClientStream(Broker::State* state, void* object,
                                            const ClientCallbacks& callbacks);

// Deletes the HostStream instance of a stream container.
void QEV_CALL DestroyHostStream(void* stream);

}  // namespace qevhost

#endif  // QEVHOST_SRC_HOST_STREAM_H_
