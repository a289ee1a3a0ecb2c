// The buffered character layer between the TypeA 1.0 writer or reader and a
// host stream. A char stream keeps its own reference to the stream and one
// 512-byte shared buffer for the whole call, and knows the streaming params of
// the innermost object being written or read (its context).
#ifndef QEV_STREAMER_CHAR_STREAM_H_
#define QEV_STREAMER_CHAR_STREAM_H_

#include <cstdint>

#include "runtime/shared_buffer_ref.h"
#include "runtime/stream_handles.h"
#include "streamer/streaming_params.h"

namespace NPOSStreamerImpl {

class CharStream {
 public:
  static constexpr uint32_t kBufferCapacity = 512;

  // Starts in the top-level context.
  explicit CharStream(const QEV_T_MT::CQEVPositionableStream& stream);
  CharStream(const CharStream&) = delete;
  CharStream& operator=(const CharStream&) = delete;
  virtual ~CharStream();

  const StreamingParams& context() const { return *context_; }
  void set_context(const StreamingParams& context) { context_ = &context; }

 protected:
  const StreamingParams* context_;
  QEV_T_MT::CQEVPositionableStream stream_;
  QEV_T_MT::CQEVSharedBufferRef block_;
  uint8_t* const buffer_;
  const uint32_t capacity_;
  uint32_t position_ = 0;  // reading: next unread byte
  uint32_t count_ = 0;     // bytes pending (writing) or unread (reading)
};

// Makes `params` the context of `stream` for its lifetime and restores the
// previous context afterwards, also when the body raises.
class ContextScope {
 public:
  ContextScope(CharStream& stream, const StreamingParams& params)
      : stream_(stream), saved_(stream.context()) {
    stream.set_context(params);
  }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;
  ~ContextScope() { stream_.set_context(saved_); }

 private:
  CharStream& stream_;
  const StreamingParams& saved_;
};

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_CHAR_STREAM_H_
