/*
 * Ties one host buffer reference to a C++ scope, keeping a copy of the procedure table next to the
 * buffer so that the later calls go through the table it came with.
 */
#include "runtime/shared_buffer_ref.h"

#include <new>

#include "runtime/errors.h"

namespace QEV_T_MT {

CQEVSharedBufferRef CQEVSharedBufferRef::New(uint32_t size) {
  QEVSharedBuffProcs procs = RequireSharedBuff();
  CQEVSharedBufferRef ref(procs,
                          CheckAllocated(procs.NewBuffer(size, 0, 0, 0)));
  // ref already owns the buffer, so this throw gives it back through the destructor.
  if (ref.Bytes() == nullptr) throw std::bad_alloc();
  return ref;
}

CQEVSharedBufferRef CQEVSharedBufferRef::Share(QEVSharedBuff buffer) {
  QEVSharedBuffProcs procs = RequireSharedBuff();
  procs.AddRef(buffer);
  return CQEVSharedBufferRef(procs, buffer);
}

CQEVSharedBufferRef::CQEVSharedBufferRef(CQEVSharedBufferRef&& other) noexcept
    : procs_(other.procs_), buffer_(other.buffer_) {
  // Null marks the moved-from object, whose destructor then releases nothing.
  other.buffer_ = nullptr;
}

CQEVSharedBufferRef::~CQEVSharedBufferRef() {
  if (buffer_ != nullptr) procs_.Release(buffer_);
}

char* CQEVSharedBufferRef::Bytes() const {
  return static_cast<char*>(procs_.GetBuffer(buffer_));
}

uint32_t CQEVSharedBufferRef::Size() const { return procs_.GetSize(buffer_); }

}  // namespace QEV_T_MT
