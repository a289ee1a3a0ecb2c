// CQEVMemoryBlock: a block of host memory owned for a scope.
#ifndef QEV_RUNTIME_MEMORY_BLOCK_H_
#define QEV_RUNTIME_MEMORY_BLOCK_H_

#include <cstdint>

namespace QEV_T_MT {

// Allocates size bytes with the host's Alloc (none for size 0: the block is
// null), raising std::bad_alloc when it answers null; frees them with Free.
class CQEVMemoryBlock {
 public:
  explicit CQEVMemoryBlock(uint32_t size);
  ~CQEVMemoryBlock();

  CQEVMemoryBlock(const CQEVMemoryBlock&) = delete;
  CQEVMemoryBlock& operator=(const CQEVMemoryBlock&) = delete;

  void* Get() const noexcept { return block_; }
  uint32_t Size() const noexcept { return size_; }

 private:
  void* block_;
  uint32_t size_;
};

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_MEMORY_BLOCK_H_
