/*
 * Sets up the state that buffered reading and writing share: the top-level context, a stream
 * handle of its own and an empty buffer.
 */
#include "streamer/char_stream.h"

namespace NPOSStreamerImpl {

// block_ is declared before buffer_, so the block exists when Bytes() is asked for its address.
CharStream::CharStream(const QEV_T_MT::CQEVPositionableStream& stream)
    : context_(&kTopLevelParams),
      stream_(stream),
      block_(QEV_T_MT::CQEVSharedBufferRef::New(kBufferCapacity)),
      buffer_(reinterpret_cast<uint8_t*>(block_.Bytes())),
      capacity_(kBufferCapacity) {}

CharStream::~CharStream() = default;

}  // namespace NPOSStreamerImpl
