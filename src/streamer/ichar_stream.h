// Unescaping, buffered input of the TypeA 1.0 reader. It reads ahead up to a
// buffer's capacity; Close (or, when reading failed, the destructor) seeks the
// stream back over the bytes read ahead, so that the stream stands right after
// the last byte consumed.
#ifndef QEV_STREAMER_ICHAR_STREAM_H_
#define QEV_STREAMER_ICHAR_STREAM_H_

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
  char nextRawChar();

  // Gives back the bytes read ahead with Mark and Seek; raises the stream's
  // error. Only the first call has an effect.
  void Close();

 private:
  bool closed_ = false;
};

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_ICHAR_STREAM_H_
