// CQEVSharedBufferRef: one counted reference to a host shared buffer, held
// for a scope and given back when it ends.
#ifndef QEV_RUNTIME_SHARED_BUFFER_REF_H_
#define QEV_RUNTIME_SHARED_BUFFER_REF_H_

#include <cstdint>

#include "runtime/host_interfaces.h"

namespace QEV_T_MT {

// Both factories raise "Missing Interface" without the host's shared-buffer
// interface.
class CQEVSharedBufferRef {
 public:
  // A new buffer of `size` bytes; std::bad_alloc when the host grants none or
  // gives it no bytes.
  static CQEVSharedBufferRef New(uint32_t size);
  // A reference of its own to `buffer`, which must not be null.
  static CQEVSharedBufferRef Share(QEVSharedBuff buffer);

  CQEVSharedBufferRef(CQEVSharedBufferRef&& other) noexcept;
  CQEVSharedBufferRef(const CQEVSharedBufferRef&) = delete;
  CQEVSharedBufferRef& operator=(const CQEVSharedBufferRef&) = delete;
  ~CQEVSharedBufferRef();

  QEVSharedBuff Get() const { return buffer_; }
  char* Bytes() const;
  uint32_t Size() const;

 private:
  CQEVSharedBufferRef(QEVSharedBuffProcs procs, QEVSharedBuff buffer)
      : procs_(procs), buffer_(buffer) {}

  // The table the buffer was made or shared with; it is used again to give
  // the reference back, so the destructor fetches nothing.
  QEVSharedBuffProcs procs_;
  QEVSharedBuff buffer_;
};

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_SHARED_BUFFER_REF_H_
