// The positionable buffer stream: reads and writes the bytes of a shared
// buffer in place. It keeps a reference on the buffer; it cannot grow past
// the buffer's size, and a write that does not fit writes nothing.
#include <algorithm>
#include <cstring>
#include <new>

#include "host_errors.h"
#include "host_stream.h"
#include "shared_buffers.h"

namespace qevhost {

namespace {

class BufferStream : public HostStream {
 public:
  // Takes a reference of its own, so the caller keeps the one it has and must still release it.
  BufferStream(Broker::State* state, BufferRecord* buffer, uint32_t position)
      : HostStream(state), buffer_(buffer), position_(position) {
    AddRefBuffer(buffer_);
  }
  ~BufferStream() override {
    // The pointer is null only after Abandon, when the broker is being torn down and frees the
    // bytes itself.
    if (buffer_ != nullptr) ReleaseBuffer(state(), buffer_);
  }

  QEVError Read(uint32_t* count, void* buffer, uint32_t size) override {
    if (position_ >= buffer_->size) return nullptr;
    // Reads short at the end: with 10 bytes, position 7 and a request for 8, n is 3. The test
    // above keeps the subtraction from wrapping.
    const uint32_t n = std::min(size, buffer_->size - position_);
    if (n > 0) std::memcpy(buffer, buffer_->bytes + position_, n);
    position_ += n;
    *count = n;
    return nullptr;
  }

  QEVError Write(const void* bytes, uint32_t count) override {
    // Added in 64 bits. In 32 bits, position 4294967290 plus 10 would wrap to 4 and appear to fit.
    if (uint64_t{position_} + count > buffer_->size) {
      return HostError(state(), "buffer stream: no room for " +
                                    std::to_string(count) + " bytes");
    }
    if (count > 0) std::memcpy(buffer_->bytes + position_, bytes, count);
    position_ += count;
    return nullptr;
  }

  QEVError CreatePositionable(QEVStream* out) override {
    // The copy starts at the current position and then moves on its own, but both streams share
    // the same bytes, so a write through one is seen by the other.
    std::unique_ptr<HostStream> copy(
        new (std::nothrow) BufferStream(state(), buffer_, position_));
    if (copy == nullptr) return OutOfMemoryError(state());
    return PublishStream(state(), std::move(copy), StreamKind::kBuffer, out);
  }

  QEVError Mark(uint32_t* position) override {
    *position = position_;
    return nullptr;
  }

  QEVError Seek(uint32_t position, int32_t origin) override {
    std::string why;
    uint32_t next;
    if (!ResolveSeek(position_, buffer_->size, position, origin, &next, &why)) {
      return HostError(state(), "buffer stream: " + why);
    }
    // A position equal to the size is allowed and means the end, where only empty writes still
    // fit.
    if (next > buffer_->size) {
      return HostError(state(), "buffer stream: position " +
                                    std::to_string(next) +
                                    " is past the end of the buffer");
    }
    position_ = next;
    return nullptr;
  }

  // Forgets the reference without giving it back, so deleting the stream does not touch the
  // buffer's record.
  void Abandon() override { buffer_ = nullptr; }

 private:
  BufferRecord* buffer_;
  uint32_t position_;
};

}  // namespace

std::unique_ptr<HostStream> NewBufferStream(Broker::State* state,
                                            BufferRecord* buffer) {
  return std::unique_ptr<HostStream>(new (std::nothrow)
                                         BufferStream(state, buffer, 0));
}

}  // namespace qevhost
