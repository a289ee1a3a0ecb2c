// SharedBlock: one host shared buffer owned for a scope, the working buffer
// of a char stream.
#ifndef QEV_STREAMER_SHARED_BLOCK_H_
#define QEV_STREAMER_SHARED_BLOCK_H_

#include <cstdint>

#include "qev/types.h"
#include "runtime/host_interfaces.h"

namespace NPOSStreamerImpl {

class SharedBlock {
 public:
  // A new buffer of `size` bytes. Raises "Missing Interface" without the
  // host's shared-buffer interface, std::bad_alloc when it grants none.
  explicit SharedBlock(uint32_t size);
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;
  ~SharedBlock();

  uint8_t* data() const { return data_; }

 private:
  // Fetched once, so that the destructor cannot fail.
  QEV_T_MT::QEVSharedBuffProcs procs_;
  QEVSharedBuff buffer_;
  uint8_t* data_;
};

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_SHARED_BLOCK_H_
