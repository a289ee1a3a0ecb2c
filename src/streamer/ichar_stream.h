// Unescaping, buffered input of the TypeA 1.0 reader. It reads ahead up to a
// buffer's capacity; Close (or, when reading failed, the destructor) seeks the
// stream back over the bytes read ahead, so that the stream stands right after
// the last byte consumed. Besides the character at a time, readers may take
// runs of characters and look at the unread bytes of the buffer directly; the
// stream then sees the same reads as if every byte had been taken one by one.
#ifndef QEV_STREAMER_ICHAR_STREAM_H_
#define QEV_STREAMER_ICHAR_STREAM_H_

#include <cstddef>

#include "streamer/char_stream.h"

namespace NPOSStreamerImpl {

class ICharStream : public CharStream {
 public:
  explicit ICharStream(const QEV_T_MT::CQEVPositionableStream& stream);
  ~ICharStream() override;

  // Reads the next character into `c`, unescaped; whitespace becomes a space
  // when the context collapses it. Answers false when the character is the
  // context's closing character, unless it was escaped.
  virtual bool getChar(char* c);

  // The next byte as stored; raises "unexpected EOF" at the end of the stream.
  char nextRawChar() {
    if (count_ == 0) Refill();
    --count_;
    return static_cast<char>(buffer_[position_++]);
  }

  // Reads characters as getChar does into `text` until getChar would answer
  // false or `capacity` characters are stored; answers how many were stored
  // and sets `*closed` when the closing character was consumed.
  size_t GetChars(char* text, size_t capacity, bool* closed);

  // Reads characters as getChar does until one that is not a space, into
  // `c`; false when the closing character came first.
  bool GetNonSpace(char* c);

  // The unread bytes of the buffer, at least one: when none are left, the
  // next block is read first, raising "unexpected EOF" at the end of the
  // stream. Take only what the reader would consume next anyway.
  const uint8_t* Peek(uint32_t* available) {
    if (count_ == 0) Refill();
    *available = count_;
    return buffer_ + position_;
  }
  // Consumes `count` bytes of those that Peek showed.
  void Skip(uint32_t count) {
    position_ += count;
    count_ -= count;
  }

  // Gives back the bytes read ahead with Mark and Seek; raises the stream's
  // error. Only the first call has an effect.
  void Close();

 private:
  // Reads the next block into the empty buffer; raises "unexpected EOF"
  // when the stream has no more bytes.
  void Refill();
  // The character of the escape whose backslash was just consumed.
  char Unescape();

  bool closed_ = false;
};

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_ICHAR_STREAM_H_
