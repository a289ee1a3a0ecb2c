#include "streamer/ochar_stream.h"

#include <algorithm>
#include <cstring>

namespace NPOSStreamerImpl {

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
  putRawChar('\\');
  if (how == kWriteOctal) {
    putRawChar(static_cast<char>('0' + (byte >> 6)));
    putRawChar(static_cast<char>('0' + ((byte >> 3) & 7)));
    putRawChar(static_cast<char>('0' + (byte & 7)));
  } else {
    putRawChar(static_cast<char>(how));
  }
}

void OCharStream::PutRaw(const char* bytes, size_t length) {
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
  const unsigned char* next = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* const end = next + length;
  while (next != end) {
    uint8_t how = table[*next];
    if (how != kWriteAsIs) {
      PutEscapeOf(*next++, how);
      continue;
    }
    // A run of bytes written as they are, up to the end of the buffer.
    if (count_ == capacity_) Flush();
    uint8_t* out = buffer_ + count_;
    uint8_t* const out_end =
        out + std::min<size_t>(capacity_ - count_, end - next);
    do {
      *out++ = *next++;
    } while (out != out_end && table[*next] == kWriteAsIs);
    count_ = static_cast<uint32_t>(out - buffer_);
  }
}

void OCharStream::PutEscapedText(const char* text) {
  const uint8_t* const table = context_->write_as;
  const unsigned char* next = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    // The terminator is a control byte, so it is never written as it is.
    uint8_t how = table[*next];
    if (how != kWriteAsIs) {
      if (*next == '\0') return;
      PutEscapeOf(*next++, how);
      continue;
    }
    if (count_ == capacity_) Flush();
    uint8_t* out = buffer_ + count_;
    uint8_t* const out_end = buffer_ + capacity_;
    do {
      *out++ = *next++;
    } while (out != out_end && table[*next] == kWriteAsIs);
    count_ = static_cast<uint32_t>(out - buffer_);
  }
}

// A failed write is not retried: the pending bytes are dropped first.
void OCharStream::Flush() {
  if (count_ == 0) return;
  uint32_t pending = count_;
  count_ = 0;
  stream_.Write(buffer_, pending);
}

}  // namespace NPOSStreamerImpl
