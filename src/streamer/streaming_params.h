// The delimiter and escape rules of one kind of object in the TypeA 1.0
// format. Every kind has one fixed record; the writer escapes content bytes
// with the innermost record's table and the reader unescapes with it. Each
// record also carries its rules as per-byte tables, so that the char streams
// classify a byte with one look-up. The records are constant and shared by
// all threads.
#ifndef QEV_STREAMER_STREAMING_PARAMS_H_
#define QEV_STREAMER_STREAMING_PARAMS_H_

#include <cstddef>
#include <cstdint>

namespace NPOSStreamerImpl {

// A byte that is written as a backslash followed by `letter`.
struct EscapePair {
  char byte;
  char letter;
};

// How the writer writes a content byte (an entry of `write_as`): as it is,
// as a backslash and three octal digits, or else as a backslash and the
// entry itself, an escape letter.
enum WriteAs : uint8_t { kWriteAsIs = 0, kWriteOctal = 1 };

// How the reader takes a byte as stored (an entry of `read_as`).
enum ReadAs : uint8_t {
  kReadAsIs = 0,     // the character itself
  kReadSpace = 1,    // whitespace that the context collapses into a space
  kReadEscape = 2,   // a backslash, which starts an escape
  kReadClosing = 3,  // the context's closing character (after collapsing)
};

struct StreamingParams {
  char opening;  // zero for the top-level context, which has no opening
  char closing;
  const EscapePair* escapes;
  size_t escape_count;
  bool collapse_whitespace;
  uint8_t write_as[256];  // WriteAs, or the escape letter
  uint8_t read_as[256];   // ReadAs
  // For each escape letter the byte it stands for plus one, 0 for none.
  uint16_t unescaped[256];
  // The one byte from the printable range other than the backslash that
  // the writer escapes with a letter, or the backslash when there is none:
  // with control bytes, bytes from 0x7F and the backslash, the bytes that a
  // word test must find.
  char printable_escape;

  // The letter that escapes `byte`, or false when the table has none.
  bool FindLetterFor(char byte, char* letter) const;
  // The byte that the escape letter `letter` stands for, or false.
  bool FindByteFor(char letter, char* byte) const;
};

extern const StreamingParams kTopLevelParams;
extern const StreamingParams kNumberParams;
extern const StreamingParams kStringParams;
extern const StreamingParams kUnicodeStringParams;
extern const StreamingParams kBinDataParams;
extern const StreamingParams kRawPointerParams;
extern const StreamingParams kArrayParams;
extern const StreamingParams kDictParams;

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_STREAMING_PARAMS_H_
