#include "streamer/char_stream.h"

namespace NPOSStreamerImpl {

CharStream::CharStream(const QEV_T_MT::CQEVPositionableStream& stream)
    : context_(&kTopLevelParams),
      stream_(stream),
      block_(kBufferCapacity),
      buffer_(block_.data()),
      capacity_(kBufferCapacity) {}

CharStream::~CharStream() = default;

}  // namespace NPOSStreamerImpl
