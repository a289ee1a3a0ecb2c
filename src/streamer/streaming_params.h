// The delimiter and escape rules of one kind of object in the TypeA 1.0
// format. Every kind has one fixed record; the writer escapes content bytes
// with the innermost record's table and the reader unescapes with it.
#ifndef QEV_STREAMER_STREAMING_PARAMS_H_
#define QEV_STREAMER_STREAMING_PARAMS_H_

#include <cstddef>

namespace NPOSStreamerImpl {

// A byte that is written as a backslash followed by `letter`.
struct EscapePair {
  char byte;
  char letter;
};

struct StreamingParams {
  char opening;  // zero for the top-level context, which has no opening
  char closing;
  const EscapePair* escapes;
  size_t escape_count;
  bool collapse_whitespace;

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
