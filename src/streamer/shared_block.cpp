/*
 * Ties a host shared buffer to the lifetime of an object.
 */
#include "streamer/shared_block.h"

#include <new>

#include "runtime/errors.h"

namespace NPOSStreamerImpl {

SharedBlock::SharedBlock(uint32_t size)
    : procs_(QEV_T_MT::RequireSharedBuff()),
      buffer_(QEV_T_MT::CheckAllocated(procs_.NewBuffer(size, 0, 0, 0))),
      data_(static_cast<uint8_t*>(procs_.GetBuffer(buffer_))) {
  // A constructor that throws gets no destructor call, so the buffer must be released here.
  if (data_ == nullptr) {
    procs_.Release(buffer_);
    throw std::bad_alloc();
  }
}

SharedBlock::~SharedBlock() { procs_.Release(buffer_); }

}  // namespace NPOSStreamerImpl
