/*
 * Ties one counted reference to a host shared buffer to a scope. New takes over the reference a
 * fresh buffer comes with, Share adds one of its own, and the destructor gives either back.
 */
#include "validator/shared_buffer_ref.h"

#include "runtime/errors.h"

namespace NPOSValidatorImpl {

SharedBufferRef SharedBufferRef::New(uint32_t size) {
  QEV_T_MT::QEVSharedBuffProcs procs = QEV_T_MT::RequireSharedBuff();
  QEVSharedBuff buffer =
      QEV_T_MT::CheckAllocated(procs.NewBuffer(size, 0, 0, 0));
  return SharedBufferRef(procs, buffer);
}

SharedBufferRef SharedBufferRef::Share(QEVSharedBuff buffer) {
  QEV_T_MT::QEVSharedBuffProcs procs = QEV_T_MT::RequireSharedBuff();
  procs.AddRef(buffer);
  return SharedBufferRef(procs, buffer);
}

SharedBufferRef::SharedBufferRef(SharedBufferRef&& other) noexcept
    : procs_(other.procs_), buffer_(other.buffer_) {
  // Emptied so that only the new holder releases the reference.
  other.buffer_ = nullptr;
}

SharedBufferRef::~SharedBufferRef() {
  if (buffer_ != nullptr) procs_.Release(buffer_);
}

char* SharedBufferRef::Bytes() const {
  return static_cast<char*>(procs_.GetBuffer(buffer_));
}

uint32_t SharedBufferRef::Size() const { return procs_.GetSize(buffer_); }

}  // namespace NPOSValidatorImpl
