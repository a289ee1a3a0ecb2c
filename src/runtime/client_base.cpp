/*
 * Routes new and delete of the module's container objects to the host memory interface.
 */
#include "runtime/client_base.h"

#include <cstdint>
#include <new>

#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace QEV_T_MT {

void* CQEVClientBase::operator new(size_t size) {
  QEVMemoryProcs memory = HostMemory();
  // Alloc takes a 32-bit size: without this test the cast below would cut a larger one and yield
  // too small a block.
  if (size > UINT32_MAX || memory.At(QEVMemoryProcs::kAlloc) == nullptr) {
    throw std::bad_alloc();
  }
  return CheckAllocated(memory.Alloc(static_cast<uint32_t>(size)));
}

void CQEVClientBase::operator delete(void* block) noexcept {
  if (block != nullptr) HostMemory().Free(block);
}

}  // namespace QEV_T_MT
