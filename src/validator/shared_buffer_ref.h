// SharedBufferRef: one counted reference to a host shared buffer, held for a
// scope.
#ifndef QEV_VALIDATOR_SHARED_BUFFER_REF_H_
#define QEV_VALIDATOR_SHARED_BUFFER_REF_H_

#include <cstdint>

#include "runtime/host_interfaces.h"

namespace NPOSValidatorImpl {

class SharedBufferRef {
 public:
  // A new buffer of `size` bytes (std::bad_alloc when the host has none).
  static SharedBufferRef New(uint32_t size);
  // A reference of its own to `buffer`, which must not be null.
  static SharedBufferRef Share(QEVSharedBuff buffer);

  SharedBufferRef(SharedBufferRef&& other) noexcept;
  SharedBufferRef(const SharedBufferRef&) = delete;
  SharedBufferRef& operator=(const SharedBufferRef&) = delete;
  ~SharedBufferRef();

  QEVSharedBuff Get() const { return buffer_; }
  char* Bytes() const;
  uint32_t Size() const;

 private:
  SharedBufferRef(QEV_T_MT::QEVSharedBuffProcs procs, QEVSharedBuff buffer)
      : procs_(procs), buffer_(buffer) {}

  // The table the buffer was made or shared with; it is used again to give
  // the reference back, so the destructor fetches nothing.
  QEV_T_MT::QEVSharedBuffProcs procs_;
  QEVSharedBuff buffer_;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_SHARED_BUFFER_REF_H_
