// The implementation object of a streamer container. A streamer has no
// settings and no state: each call chooses its version afresh, so one
// streamer serves any number of calls and threads, each with its own stream.
#ifndef QEV_STREAMER_STREAMER_IMPL_H_
#define QEV_STREAMER_STREAMER_IMPL_H_

#include "runtime/client_base.h"

namespace NPOSStreamerImpl {

class QEVImpl : public QEV_T_MT::CQEVClientBase {
 public:
  virtual ~QEVImpl() = default;
};

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_STREAMER_IMPL_H_
