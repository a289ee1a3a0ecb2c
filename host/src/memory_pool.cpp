/*
 * Splits one reserved range into equal spans, one SlotSpace per block size, and totals their live
 * blocks. A null base_ means no pool was set up, so counting answers zero.
 */
#include "memory_pool.h"

#include "port.h"

namespace qevhost {

MemoryPool::MemoryPool() {
  if (kClassSpan == 0) return;
  base_ = static_cast<char*>(port::ReserveRange(kSizes * kClassSpan));
  if (base_ == nullptr) return;
  for (uint32_t size = 0; size <= kLargest; ++size) {
    // Size 20 gets space 24 and slots of 24 bytes.
    pools_[size].Init(kFirstSpace + static_cast<int>(size),
                      base_ + size * kClassSpan, SlotSize(size),
                      kClassSpan / SlotSize(size), 0, kCommitStep, nullptr);
  }
}

MemoryPool::~MemoryPool() {
  if (base_ != nullptr) port::ReleaseRange(base_, kSizes * kClassSpan);
}

void MemoryPool::CountLive(int64_t* blocks, int64_t* bytes) const {
  *blocks = 0;
  *bytes = 0;
  if (base_ == nullptr) return;
  for (uint32_t size = 0; size <= kLargest; ++size) {
    const int64_t live = pools_[size].Live();
    *blocks += live;
    *bytes += live * size;
  }
}

int64_t MemoryPool::SlotBytesInUse() const {
  int64_t bytes = 0;
  if (base_ == nullptr) return 0;
  for (uint32_t size = 0; size <= kLargest; ++size) {
    // Three live blocks of 20 bytes add 72 here but 60 in CountLive.
    bytes += pools_[size].Live() * static_cast<int64_t>(SlotSize(size));
  }
  return bytes;
}

}  // namespace qevhost
