// The positionable memory stream: bytes in a growable vector shared by the
// stream and its independent copies, each copy with its own position.
// Writing past the end grows the data (a gap left by a seek fills with
// zeros); writes are amortised O(1) per byte.
#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "host_errors.h"
#include "host_stream.h"

namespace qevhost {

namespace {

struct SharedBytes {
  std::mutex mutex;
  std::vector<unsigned char> bytes;
};

class MemoryStream : public HostStream {
 public:
  MemoryStream(Broker::State* state, std::shared_ptr<SharedBytes> data,
               uint32_t position)
      : HostStream(state), data_(std::move(data)), position_(position) {}

  QEVError Read(uint32_t* count, void* buffer, uint32_t size) override {
    std::lock_guard<std::mutex> lock(data_->mutex);
    const size_t length = data_->bytes.size();
    if (position_ >= length) return nullptr;
    const uint32_t n =
        static_cast<uint32_t>(std::min<size_t>(size, length - position_));
    if (n > 0) std::memcpy(buffer, data_->bytes.data() + position_, n);
    position_ += n;
    *count = n;
    return nullptr;
  }

  QEVError Write(const void* bytes, uint32_t count) override {
    std::lock_guard<std::mutex> lock(data_->mutex);
    const uint64_t end = uint64_t{position_} + count;
    if (end > UINT32_MAX) {
      return HostError(state(), "memory stream: data would pass 4 GiB");
    }
    std::vector<unsigned char>& data = data_->bytes;
    const auto* from = static_cast<const unsigned char*>(bytes);
    try {
      // Room first (growing geometrically), so that a failure changes nothing.
      if (end > data.capacity()) {
        data.reserve(std::max<size_t>(end, data.capacity() * 2));
      }
    } catch (const std::exception&) {
      // bad_alloc, or length_error where 4 GiB passes the vector's limit.
      return OutOfMemoryError(state());
    }
    // Bytes over existing data are copied in place; the rest is appended in
    // one block, after zeros for a gap that a seek left.
    const size_t size = data.size();
    const size_t over =
        position_ < size ? std::min<size_t>(count, size - position_) : 0;
    if (over > 0) std::memcpy(data.data() + position_, from, over);
    if (over < count) {
      if (position_ > size) data.resize(position_);
      data.insert(data.end(), from + over, from + count);
    }
    position_ = static_cast<uint32_t>(end);
    return nullptr;
  }

  QEVError CreatePositionable(QEVStream* out) override {
    std::unique_ptr<HostStream> copy(
        new (std::nothrow) MemoryStream(state(), data_, position_));
    if (copy == nullptr) return OutOfMemoryError(state());
    return PublishStream(state(), std::move(copy), StreamKind::kMemory, out);
  }

  QEVError Mark(uint32_t* position) override {
    *position = position_;
    return nullptr;
  }

  QEVError Seek(uint32_t position, int32_t origin) override {
    std::lock_guard<std::mutex> lock(data_->mutex);
    std::string why;
    if (!ResolveSeek(position_, data_->bytes.size(), position, origin,
                     &position_, &why)) {
      return HostError(state(), "memory stream: " + why);
    }
    return nullptr;
  }

 private:
  std::shared_ptr<SharedBytes> data_;
  uint32_t position_;
};

}  // namespace

std::unique_ptr<HostStream> NewMemoryStream(Broker::State* state) {
  try {
    return std::make_unique<MemoryStream>(state,
                                          std::make_shared<SharedBytes>(), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace qevhost
