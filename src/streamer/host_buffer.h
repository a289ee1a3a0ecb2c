// A growing array of trivially copyable items in host memory, for texts and
// bytes whose length is known only once they are read. Its capacity starts
// small and doubles when full; a capacity beyond the host's 32-bit block
// sizes raises bad_alloc like an allocation that the host refuses.
#ifndef QEV_STREAMER_HOST_BUFFER_H_
#define QEV_STREAMER_HOST_BUFFER_H_

#include <cstdint>
#include <new>
#include <type_traits>

#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace NPOSStreamerImpl {

template <class T>
class HostBuffer {
  static_assert(std::is_trivially_copyable<T>::value, "items are copied raw");

 public:
  // No memory is taken for an initial capacity of 0.
  explicit HostBuffer(uint32_t initial_capacity)
      : items_(Allocate(initial_capacity)), capacity_(initial_capacity) {}
  HostBuffer(const HostBuffer&) = delete;
  HostBuffer& operator=(const HostBuffer&) = delete;
  ~HostBuffer() { QEV_T_MT::HostMemory().Free(items_); }

  void Append(T item) {
    if (size_ == capacity_) Grow();
    items_[size_++] = item;
  }

  // The free items at the end, and in `*room` how many there are (none
  // when the buffer is full: then Append grows it); Commit adds the first
  // `count` of them.
  T* Room(uint32_t* room) {
    *room = capacity_ - size_;
    return items_ + size_;
  }
  void Commit(uint32_t count) { size_ += count; }

  const T* data() const { return items_; }
  uint32_t size() const { return size_; }

 private:
  static constexpr uint32_t kMaxCapacity = UINT32_MAX / sizeof(T);

  static constexpr uint32_t kFirstGrowth = 32;

  static T* Allocate(uint32_t capacity) {
    if (capacity == 0) return nullptr;
    if (capacity > kMaxCapacity) throw std::bad_alloc();
    return static_cast<T*>(
        QEV_T_MT::CheckAllocated(QEV_T_MT::HostMemory().Alloc(
            static_cast<uint32_t>(capacity * sizeof(T)))));
  }

  // On failure the items stay where they are and are freed as usual.
  void Grow() {
    if (capacity_ > kMaxCapacity / 2) throw std::bad_alloc();
    uint32_t capacity = capacity_ == 0 ? kFirstGrowth : capacity_ * 2;
    uint32_t bytes = static_cast<uint32_t>(capacity * sizeof(T));
    void* grown = QEV_T_MT::CheckAllocated(
        items_ == nullptr ? QEV_T_MT::HostMemory().Alloc(bytes)
                          : QEV_T_MT::HostMemory().Realloc(items_, bytes));
    items_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* items_;
  uint32_t capacity_;
  uint32_t size_ = 0;
};

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_HOST_BUFFER_H_
