#include "streamer/ochar_stream.h"

namespace NPOSStreamerImpl {
namespace {

bool NeedsOctalEscape(unsigned char byte) {
  if (byte == '\t' || byte == '\n' || byte == '\r') return false;
  return byte < 0x20 || byte > 0x7E;
}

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
  char letter;
  if (NeedsOctalEscape(byte)) {
    putRawChar('\\');
    putRawChar(static_cast<char>('0' + (byte >> 6)));
    putRawChar(static_cast<char>('0' + ((byte >> 3) & 7)));
    putRawChar(static_cast<char>('0' + (byte & 7)));
  } else if (context_->FindLetterFor(c, &letter)) {
    putRawChar('\\');
    putRawChar(letter);
  } else {
    putRawChar(c);
  }
}

void OCharStream::putRawChar(char c) {
  if (count_ == capacity_) Flush();
  buffer_[count_++] = static_cast<uint8_t>(c);
}

// A failed write is not retried: the pending bytes are dropped first.
void OCharStream::Flush() {
  if (count_ == 0) return;
  uint32_t pending = count_;
  count_ = 0;
  stream_.Write(buffer_, pending);
}

}  // namespace NPOSStreamerImpl
