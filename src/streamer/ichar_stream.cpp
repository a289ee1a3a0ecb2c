#include "streamer/ichar_stream.h"

#include <algorithm>
#include <cstring>

#include "runtime/errors.h"
#include "text/text_chars.h"
#include "text/word_scan.h"

namespace NPOSStreamerImpl {

using qev_text::BytesBelow;
using qev_text::BytesEqual;
using qev_text::FirstFlagged;
using qev_text::IsDecimalDigit;
using qev_text::kWordScan;
using qev_text::LoadWord;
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
  const uint16_t* const unescaped = context_->unescaped;
  const uint8_t closing = static_cast<uint8_t>(context_->closing);
  size_t stored = 0;
  while (stored < capacity) {
    if (count_ == 0) Refill();
    // Characters from the buffer, while room for them is left: every byte
    // consumed gives at most one character, so `stored` stays below the
    // capacity while `next` is below `end`.
    const uint8_t* const first = buffer_ + position_;
    const uint8_t* const unread_end = first + count_;
    const uint8_t* const end =
        first + std::min<size_t>(count_, capacity - stored);
    const uint8_t* next = first;
    while (next < end) {
      const uint8_t byte = *next;
      switch (table[byte]) {
        case kReadAsIs:
          // Whole words while no byte of one may be a control byte
          // (whitespace other than the space among them), a backslash or
          // the closing character. A space reads as itself unless it closes.
          if (kWordScan && end - next >= 8) {
            const uint64_t word = LoadWord(next);
            const uint64_t flags = BytesBelow(word, 0x20) |
                                   BytesEqual(word, '\\') |
                                   BytesEqual(word, closing);
            std::memcpy(text + stored, &word, sizeof(word));
            const size_t run = flags == 0 ? sizeof(word) : FirstFlagged(flags);
            stored += run;
            next += run;
            if (run != 0) continue;
          }
          text[stored++] = static_cast<char>(byte);
          ++next;
          continue;
        case kReadSpace:
          text[stored++] = ' ';
          ++next;
          continue;
        case kReadClosing:
          ++next;
          Skip(static_cast<uint32_t>(next - first));
          *closed = true;
          return stored;
        default:
          ++next;
          break;
      }
      // An escape, decoded in place when its bytes are in the buffer.
      if (unread_end - next >= 3) {
        const uint8_t b = next[0];
        if (IsDecimalDigit(static_cast<char>(b))) {
          // Conversion to an unsigned type is taken modulo 256.
          text[stored++] = static_cast<char>(static_cast<unsigned char>(
              (b - '0') * 64 + (next[1] - '0') * 8 + (next[2] - '0')));
          next += 3;
          continue;
        }
        if (unescaped[b] == 0) {
          Skip(static_cast<uint32_t>(next + 1 - first));  // as getChar would
          throw QEV_T_MT::POSException("Unexpected escape sequence");
        }
        text[stored++] = static_cast<char>(unescaped[b] - 1);
        next += 1;
        continue;
      }
      // Near the end of the buffer: byte by byte, which may refill it.
      Skip(static_cast<uint32_t>(next - first));
      text[stored++] = Unescape();
      next = nullptr;
      break;
    }
    if (next != nullptr) Skip(static_cast<uint32_t>(next - first));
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
    if (next == end) {
      Skip(available);
      continue;
    }
    // A byte that reads as itself (an opening delimiter, mostly) is taken
    // here: it is not a space, or it would be kReadSpace or kReadClosing.
    if (table[*next] == kReadAsIs) {
      *c = static_cast<char>(*next);
      Skip(static_cast<uint32_t>(next - first) + 1);
      return true;
    }
    Skip(static_cast<uint32_t>(next - first));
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
