#include "streamer/ichar_stream.h"

#include <algorithm>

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
  switch (context_->read_as[static_cast<unsigned char>(raw)]) {
    case kReadAsIs:
      *c = raw;
      return true;
    case kReadSpace:
      *c = ' ';
      return true;
    case kReadEscape:
      *c = Unescape();
      return true;
    default:
      *c = context_->closing;
      return false;
  }
}

char ICharStream::Unescape() {
  char b = nextRawChar();
  if (IsDecimalDigit(b)) {
    int c1 = nextRawChar() - '0';
    int c2 = nextRawChar() - '0';
    // Conversion to an unsigned type is taken modulo 256.
    return static_cast<char>(
        static_cast<unsigned char>((b - '0') * 64 + c1 * 8 + c2));
  }
  uint16_t byte = context_->unescaped[static_cast<unsigned char>(b)];
  if (byte == 0) throw QEV_T_MT::POSException("Unexpected escape sequence");
  return static_cast<char>(byte - 1);
}

size_t ICharStream::GetChars(char* text, size_t capacity, bool* closed) {
  const uint8_t* const table = context_->read_as;
  size_t stored = 0;
  while (stored < capacity) {
    if (count_ == 0) Refill();
    // A run of characters taken as they are, within the buffer.
    const uint8_t* const first = buffer_ + position_;
    const uint8_t* const end =
        first + std::min<size_t>(count_, capacity - stored);
    const uint8_t* next = first;
    while (next != end && table[*next] == kReadAsIs) {
      text[stored++] = static_cast<char>(*next++);
    }
    Skip(static_cast<uint32_t>(next - first));
    if (next == end) continue;
    Skip(1);
    switch (table[*next]) {
      case kReadSpace:
        text[stored++] = ' ';
        break;
      case kReadEscape:
        text[stored++] = Unescape();
        break;
      default:
        *closed = true;
        return stored;
    }
  }
  *closed = false;
  return stored;
}

bool ICharStream::GetNonSpace(char* c) {
  const uint8_t* const table = context_->read_as;
  for (;;) {
    uint32_t available;
    const uint8_t* const first = Peek(&available);
    const uint8_t* next = first;
    const uint8_t* const end = first + available;
    while (next != end && table[*next] == kReadSpace) ++next;
    Skip(static_cast<uint32_t>(next - first));
    if (next == end) continue;
    if (!getChar(c)) return false;
    if (*c != ' ') return true;
  }
}

void ICharStream::Refill() {
  uint32_t read = stream_.Read(buffer_, capacity_);
  if (read == 0) throw QEV_T_MT::POSException("unexpected EOF");
  position_ = 0;
  count_ = read < capacity_ ? read : capacity_;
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
