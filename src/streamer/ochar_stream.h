// Escaping, buffered output of the TypeA 1.0 writer. Bytes reach the stream in
// blocks of the buffer's capacity; Flush writes the rest. A full buffer is
// written only when the next byte comes, so the stream receives the same
// blocks whether bytes are appended one by one or as runs. A stream destroyed
// with pending bytes (because writing failed) still hands them to the stream,
// ignoring any error of that last write.
#ifndef QEV_STREAMER_OCHAR_STREAM_H_
#define QEV_STREAMER_OCHAR_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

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
  void putRawChar(char c) {
    if (count_ == capacity_) Flush();
    buffer_[count_++] = static_cast<uint8_t>(c);
  }

  // Appends `length` bytes unchanged, as putRawChar of each would: in one
  // copy when they fit the room left.
  void PutRaw(const char* bytes, size_t length) {
    if (length <= capacity_ - count_) {
      std::memcpy(buffer_ + count_, bytes, length);
      count_ += static_cast<uint32_t>(length);
      return;
    }
    PutRawAcross(bytes, length);
  }

  // Writes `length` content bytes, each as putChar would.
  void PutEscaped(const char* bytes, size_t length);

  // Writes the content bytes of the zero-terminated `text` (without its
  // terminator), each as putChar would.
  void PutEscapedText(const char* text);

  // Writes the pending bytes to the stream; raises the stream's error.
  void Flush();

 private:
  // Writes the escape of `byte`, whose entry in the context's table is `how`
  // (not kWriteAsIs).
  void PutEscapeOf(unsigned char byte, uint8_t how);
  // PutRaw of more bytes than the room left, flushing full blocks.
  void PutRawAcross(const char* bytes, size_t length);
};

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_OCHAR_STREAM_H_
