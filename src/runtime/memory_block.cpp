/*
 * Ties a host allocation to a scope; when the constructor raises, no destructor runs and nothing
 * is freed.
 */
#include "runtime/memory_block.h"

#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace QEV_T_MT {

CQEVMemoryBlock::CQEVMemoryBlock(uint32_t size)
    : block_(size != 0 ? CheckAllocated(HostMemory().Alloc(size)) : nullptr),
      size_(size) {}

CQEVMemoryBlock::~CQEVMemoryBlock() {
  if (block_ != nullptr) HostMemory().Free(block_);
}

}  // namespace QEV_T_MT
