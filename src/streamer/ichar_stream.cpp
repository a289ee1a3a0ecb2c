#include "streamer/ichar_stream.h"

#include "runtime/errors.h"
#include "streamer/text_chars.h"

namespace NPOSStreamerImpl {
ICharStream::ICharStream(const QEV_T_MT::CQEVPositionableStream& stream)
    : CharStream(stream) {}

ICharStream::~ICharStream() {
  try {
    Close();
  } catch (...) {
    // The call is failing already; its first error is the one reported.
  }
}

bool ICharStream::getChar(char* c) {
  char raw = nextRawChar();
  if (raw == '\\') {
    char b = nextRawChar();
    if (IsDecimalDigit(b)) {
      int c1 = nextRawChar() - '0';
      int c2 = nextRawChar() - '0';
      // Conversion to an unsigned type is taken modulo 256.
      *c = static_cast<char>(
          static_cast<unsigned char>((b - '0') * 64 + c1 * 8 + c2));
    } else if (!context_->FindByteFor(b, c)) {
      throw QEV_T_MT::POSException("Unexpected escape sequence");
    }
    return true;
  }
  if (context_->collapse_whitespace && IsWhitespace(raw)) raw = ' ';
  *c = raw;
  return raw != context_->closing;
}

char ICharStream::nextRawChar() {
  if (count_ == 0) {
    uint32_t read = stream_.Read(buffer_, capacity_);
    if (read == 0) throw QEV_T_MT::POSException("unexpected EOF");
    position_ = 0;
    count_ = read < capacity_ ? read : capacity_;
  }
  --count_;
  return static_cast<char>(buffer_[position_++]);
}

// Repositions once, even when nothing was read ahead; a failing Mark or Seek
// is not retried.
void ICharStream::Close() {
  if (closed_) return;
  closed_ = true;
  uint32_t unread = count_;
  count_ = 0;
  stream_.Seek(stream_.Mark() - unread, 0);
}

}  // namespace NPOSStreamerImpl
