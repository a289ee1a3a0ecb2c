#include "streamer/ochar_stream.h"

#include <algorithm>
#include <cstring>

#include "text/word_scan.h"

namespace NPOSStreamerImpl {

using qev_text::BytesBelow;
using qev_text::BytesEqual;
using qev_text::BytesFrom7F;
using qev_text::FirstFlagged;
using qev_text::kWordScan;
using qev_text::LoadWord;

namespace {

// The octal escape of every byte: a backslash and three octal digits.
struct OctalEscapes {
  char texts[256][4];
};

constexpr OctalEscapes MakeOctalEscapes() {
  OctalEscapes escapes{};
  for (int byte = 0; byte < 256; ++byte) {
    escapes.texts[byte][0] = '\\';
    escapes.texts[byte][1] = static_cast<char>('0' + (byte >> 6));
    escapes.texts[byte][2] = static_cast<char>('0' + ((byte >> 3) & 7));
    escapes.texts[byte][3] = static_cast<char>('0' + (byte & 7));
  }
  return escapes;
}

constexpr OctalEscapes kOctalEscapes = MakeOctalEscapes();

}  // namespace

OCharStream::OCharStream(const QEV_T_MT::CQEVPositionableStream& stream)
    : CharStream(stream) {}

OCharStream::~OCharStream() {
  try {
    Flush();
  } catch (...) {
    // The call is failing already; its first error is the one reported.
  }
}

void OCharStream::putChar(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  uint8_t how = context_->write_as[byte];
  if (how == kWriteAsIs) {
    putRawChar(c);
  } else {
    PutEscapeOf(byte, how);
  }
}

void OCharStream::PutEscapeOf(unsigned char byte, uint8_t how) {
  if (capacity_ - count_ < 4) {
    // Near the end of the buffer: byte by byte, which may flush it.
    putRawChar('\\');
    if (how == kWriteOctal) {
      putRawChar(static_cast<char>('0' + (byte >> 6)));
      putRawChar(static_cast<char>('0' + ((byte >> 3) & 7)));
      putRawChar(static_cast<char>('0' + (byte & 7)));
    } else {
      putRawChar(static_cast<char>(how));
    }
    return;
  }
  uint8_t* out = buffer_ + count_;
  out[0] = '\\';
  if (how == kWriteOctal) {
    out[1] = static_cast<uint8_t>('0' + (byte >> 6));
    out[2] = static_cast<uint8_t>('0' + ((byte >> 3) & 7));
    out[3] = static_cast<uint8_t>('0' + (byte & 7));
    count_ += 4;
  } else {
    out[1] = how;
    count_ += 2;
  }
}

void OCharStream::PutRawAcross(const char* bytes, size_t length) {
  while (length > 0) {
    if (count_ == capacity_) Flush();
    size_t room = capacity_ - count_;
    size_t run = length < room ? length : room;
    std::memcpy(buffer_ + count_, bytes, run);
    count_ += static_cast<uint32_t>(run);
    bytes += run;
    length -= run;
  }
}

void OCharStream::PutEscaped(const char* bytes, size_t length) {
  const uint8_t* const table = context_->write_as;
  const uint8_t escape = static_cast<uint8_t>(context_->printable_escape);
  const unsigned char* next = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* const end = next + length;
  while (next != end) {
    if (count_ == capacity_) Flush();
    // Bytes and escapes straight into the buffer while they fit: whole
    // words while no byte of one may need an escape, else byte by byte.
    uint8_t* out = buffer_ + count_;
    uint8_t* const out_end = buffer_ + capacity_;
    while (next != end) {
      const uint8_t how = table[*next];
      if (how == kWriteAsIs) {
        if (kWordScan && out_end - out >= 8 && end - next >= 8) {
          const uint64_t word = LoadWord(next);
          const uint64_t flags = BytesBelow(word, 0x20) | BytesFrom7F(word) |
                                 BytesEqual(word, '\\') |
                                 BytesEqual(word, escape);
          std::memcpy(out, &word, sizeof(word));
          const size_t run = flags == 0 ? sizeof(word) : FirstFlagged(flags);
          out += run;
          next += run;
          if (run != 0) continue;  // else a byte that needs nothing after all
        }
        if (out == out_end) break;
        *out++ = *next++;
      } else if (out_end - out < 4) {
        break;
      } else if (how == kWriteOctal) {
        std::memcpy(out, kOctalEscapes.texts[*next++], 4);
        out += 4;
      } else {
        out[0] = '\\';
        out[1] = how;
        out += 2;
        ++next;
      }
    }
    count_ = static_cast<uint32_t>(out - buffer_);
    // An escape near the end of the buffer goes byte by byte, which may
    // flush it.
    if (next != end && count_ != capacity_) {
      const uint8_t how = table[*next];
      PutEscapeOf(*next++, how);
    }
  }
}

void OCharStream::PutEscapedText(const char* text) {
  PutEscaped(text, std::strlen(text));
}

// A failed write is not retried: the pending bytes are dropped first.
void OCharStream::Flush() {
  if (count_ == 0) return;
  uint32_t pending = count_;
  count_ = 0;
  stream_.Write(buffer_, pending);
}

}  // namespace NPOSStreamerImpl
