// The character classes that the streamer's text formats share (the TypeA
// format and the create-from-text syntax). They are fixed byte sets that do
// not depend on the process locale.
#ifndef QEV_TEXT_TEXT_CHARS_H_
#define QEV_TEXT_TEXT_CHARS_H_

namespace qev_text {

// Space, tab, line feed and carriage return.
constexpr bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// '0' to '9'.
constexpr bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace qev_text

#endif  // QEV_TEXT_TEXT_CHARS_H_
