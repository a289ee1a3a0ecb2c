// Escaping, buffered output of the TypeA 1.0 writer. Bytes reach the stream in
// blocks of the buffer's capacity; Flush writes the rest. A stream destroyed
// with pending bytes (because writing failed) still hands them to the stream,
// ignoring any error of that last write.
#ifndef QEV_STREAMER_OCHAR_STREAM_H_
#define QEV_STREAMER_OCHAR_STREAM_H_

#include "streamer/char_stream.h"

namespace NPOSStreamerImpl {

class OCharStream : public CharStream {
 public:
  explicit OCharStream(const QEV_T_MT::CQEVPositionableStream& stream);
  ~OCharStream() override;

  // Writes a content byte: bytes outside the printable range other than tab,
  // line feed and carriage return as a backslash and three octal digits,
  // bytes of the context's escape table as a backslash and their letter,
  // anything else as it is.
  virtual void putChar(char c);

  // Appends one byte unchanged.
  void putRawChar(char c);

  // Writes the pending bytes to the stream; raises the stream's error.
  void Flush();
};

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_OCHAR_STREAM_H_
