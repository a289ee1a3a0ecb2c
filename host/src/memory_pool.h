// The small blocks of a fast broker's memory service: one pool per exact
// block size from 0 to kLargest bytes, so that a block needs no header (its
// size is the pool it lies in) and costs its size rounded up to 8 bytes.
//
// All pools share one reserved address range, kClassSpan bytes per size;
// the pool of a block is found from its address alone. Each pool is a
// SlotSpace (slot_space.h): blocks come from and go back to the calling
// thread's own list. A pool whose span is used up answers null, and the
// caller then takes the block from malloc instead.
//
// Blocks are aligned to 8 bytes. Thread-safe.
#ifndef QEVHOST_SRC_MEMORY_POOL_H_
#define QEVHOST_SRC_MEMORY_POOL_H_

#include <cstddef>
#include <cstdint>

#include "slot_space.h"

namespace qevhost {

class MemoryPool {
 public:
  static constexpr uint32_t kLargest = 256;
  static constexpr int kSizes = kLargest + 1;
  // The space number of the pool of size 0; the others follow.
  static constexpr int kFirstSpace = 4;
  static_assert(kFirstSpace + kSizes <= SlotSpace::kMaxSpaces,
                "every pool has a space number");

  MemoryPool();
  ~MemoryPool();
  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;

  // A block of `size` <= kLargest bytes, or null when its pool is used up
  // (or no range could be reserved).
  void* Alloc(uint32_t size) {
    return base_ != nullptr ? pools_[size].Take() : nullptr;
  }
  // The size of a block of the pools, or -1 for any other address.
  int64_t SizeOf(const void* block) const {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(block) -
                             reinterpret_cast<uintptr_t>(base_);
    if (base_ == nullptr || offset >= kSizes * kClassSpan) return -1;
    return static_cast<int64_t>(offset / kSpanDivisor);
  }
  // Gives back a block of the pools, of size `size` (SizeOf).
  void Free(void* block, uint32_t size) { pools_[size].Give(block); }

  // Blocks handed out and not given back, and their sizes (SlotSpace::Live).
  void CountLive(int64_t* blocks, int64_t* bytes) const;
  // The same blocks' bytes at their rounded sizes.
  int64_t SlotBytesInUse() const;

  SlotSpace* space(uint32_t size) {
    return base_ != nullptr ? &pools_[size] : nullptr;
  }

 private:
  static constexpr size_t kClassSpan =
      sizeof(void*) == 8 ? size_t{1} << 30 : 0;
  static constexpr size_t kCommitStep = size_t{64} << 10;
  // kClassSpan, or 1 where there are no pools (SizeOf never divides then).
  static constexpr size_t kSpanDivisor = kClassSpan != 0 ? kClassSpan : 1;

  static size_t SlotSize(uint32_t size) {
    return size <= 8 ? 8 : (size_t{size} + 7) & ~size_t{7};
  }

  char* base_ = nullptr;  // null: no pools, every Alloc answers null
  SlotSpace pools_[kSizes];
};

}  // namespace qevhost

#endif  // QEVHOST_SRC_MEMORY_POOL_H_
