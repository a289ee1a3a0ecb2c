#include "syntax_diagnosis.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace qevtool {
namespace {

// The limits of the module's create-from-text parser (docs/pos.md). Were
// they to change, the scan below would stop elsewhere than the module and
// the reason would be left out, never a wrong one shown.
constexpr size_t kMaxStringChars = 100;
constexpr size_t kMaxNumberChars = 100;
constexpr size_t kMaxUnicodeChars = 401;
constexpr int kMaxNestingDepth = 1000;

// How much of a long line a message shows: bytes before the column, and in
// all.
constexpr size_t kShownBefore = 60;
constexpr size_t kShownLine = 120;

bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool StartsWord(char c) { return IsLetter(c) || c == '_'; }
bool InWord(char c) { return StartsWord(c) || IsDigit(c); }
bool StartsString(char c) { return StartsWord(c) || c == '('; }
bool StartsNumber(char c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.';
}

// The length of the well-formed UTF-8 character of two to four bytes that
// `text` begins with, else 0.
size_t Utf8Length(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0                 ? 3
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                                                       : 0;
  if (length == 0 || text.size() < length || lead > 0xF4) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

struct Stop {
  size_t offset;  // where the module's parser stops
  std::string reason;
  bool end_of_text;  // the error is the end of the text
  size_t shown;      // where the message points: the culprit's first byte
};

constexpr size_t kHere = std::string_view::npos;

// The module's grammar, scanned without making objects. It stops where the
// module's parser stops, with the reason; the zero byte after the text ends
// it as it ends the module's.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void ScanText() {
    ScanValue();
    SkipWhitespace();
    if (At() != '\0') Fail("unexpected text after the value");
  }

 private:
  char At() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  // Stops at the cursor, the message pointing at `shown` (kHere: the
  // cursor).
  [[noreturn]] void Fail(std::string reason, size_t shown = kHere) {
    throw Stop{pos_, std::move(reason), false, shown == kHere ? pos_ : shown};
  }
  [[noreturn]] void FailAtEndOfText(std::string reason) {
    throw Stop{pos_, std::move(reason), true, pos_};
  }

  std::string Where(size_t offset) const {
    const TextPlace place = PlaceOf(text_, offset);
    return std::to_string(place.line) + ":" + std::to_string(place.column);
  }

  [[noreturn]] void FailAtEnd() {
    if (open_.empty()) FailAtEndOfText("end of input, no value");
    const size_t opened = open_.back();
    FailAtEndOfText(std::string("end of input, unclosed ") + text_[opened] +
                    " opened at " + Where(opened));
  }

  void SkipWhitespace() {
    while (IsWhitespace(At())) ++pos_;
  }

  void ScanValue() {
    SkipWhitespace();
    const char c = At();
    if (c == '\0') FailAtEnd();
    if (c == '<') return ScanContainer('>');
    if (c == '[') return ScanContainer(']');
    if (c == '>' || c == ']') {
      ++pos_;
      Fail(UnexpectedClose(c), pos_ - 1);
    }
    if (c == '`') return ScanUnicodeString();
    if (StartsNumber(c)) return ScanNumber();
    if (StartsString(c)) return ScanString();
    Fail(UnexpectedCharacter());
  }

  void ScanContainer(char close) {
    if (depth_ >= kMaxNestingDepth) {
      Fail("nesting deeper than " + std::to_string(kMaxNestingDepth) +
           " levels");
    }
    ++depth_;
    open_.push_back(pos_);
    ++pos_;
    for (;;) {
      SkipWhitespace();
      if (At() == '\0') FailAtEnd();
      if (At() == close) break;
      if (close == ']') {
        ScanValue();
        continue;
      }
      if (!StartsString(At())) {
        const size_t key = pos_;
        ScanValue();
        Fail("a dictionary key must be a word or a (string)", key);
      }
      ScanString();
      ScanValue();
    }
    ++pos_;
    --depth_;
    open_.pop_back();
  }

  void ScanString() {
    if (At() != '(') {
      const size_t start = pos_;
      while (InWord(At())) ++pos_;
      if (pos_ - start > kMaxStringChars) {
        FailTooLong("string", kMaxStringChars, start);
      }
      return;
    }
    const size_t opened = pos_;
    const size_t start = ++pos_;
    while (At() != ')') {
      if (At() == '\\') ++pos_;
      if (At() == '\0') {
        FailAtEndOfText("end of input, unterminated string opened at " +
                        Where(opened));
      }
      ++pos_;
    }
    const size_t end = pos_++;
    if (end - start > kMaxStringChars) {
      FailTooLong("string", kMaxStringChars, opened);
    }
  }

  void ScanNumber() {
    const size_t start = pos_++;
    while (IsDigit(At()) || At() == '.') ++pos_;
    if (pos_ - start > kMaxNumberChars) {
      FailTooLong("number", kMaxNumberChars, start);
    }
  }

  void ScanUnicodeString() {
    const size_t opened = pos_;
    const size_t start = ++pos_;
    while (At() != '`') {
      if (At() == '\0') {
        FailAtEndOfText("end of input, unterminated Unicode string opened at " +
                        Where(opened));
      }
      ++pos_;
    }
    const size_t end = pos_++;
    if (end - start > kMaxUnicodeChars) {
      Fail("Unicode string longer than " +
               std::to_string(kMaxUnicodeChars - 1) + " digits",
           opened);
    }
    bool groups = (end - start) % 4 == 0;
    for (size_t i = start; groups && i < end; ++i) groups = IsHexDigit(text_[i]);
    if (!groups) {
      Fail("a Unicode string is groups of four hexadecimal digits", opened);
    }
  }

  [[noreturn]] void FailTooLong(const char* what, size_t limit,
                                size_t start) {
    Fail(std::string(what) + " longer than " + std::to_string(limit) +
             " characters",
         start);
  }

  // A closing bracket where a value is expected.
  std::string UnexpectedClose(char close) const {
    std::string reason = std::string("unexpected ") + close;
    if (open_.empty()) return reason + ", nothing is open";
    const size_t opened = open_.back();
    if ((text_[opened] == '<') == (close == '>')) {
      return reason + ", the last key has no value";
    }
    return reason + ", the " + text_[opened] + " opened at " + Where(opened) +
           " is still open";
  }

  // The character at the cursor, which begins no value: itself when it is
  // printable ASCII or a well-formed UTF-8 character, else its byte value.
  std::string UnexpectedCharacter() const {
    const auto byte = static_cast<unsigned char>(At());
    char text[64];
    if (byte >= 0x21 && byte <= 0x7E) {
      std::snprintf(text, sizeof text, "unexpected character '%c'", byte);
      return text;
    }
    const size_t length = Utf8Length(text_.substr(pos_));
    if (length > 1) {
      return "unexpected character '" + std::string(text_.substr(pos_, length)) +
             "' (only ASCII letters begin words)";
    }
    std::snprintf(text, sizeof text, "unexpected byte 0x%02X", byte);
    return text;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::vector<size_t> open_;  // offsets of the open brackets
};

}  // namespace

TextPlace PlaceOf(std::string_view text, size_t offset) {
  TextPlace place;
  if (offset > text.size()) offset = text.size();
  for (size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++place.line;
      place.column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++place.column;
    }
  }
  return place;
}

size_t FindZeroByte(std::string_view text) { return text.find('\0'); }

SyntaxDiagnosis DiagnoseSyntaxError(std::string_view text,
                                    size_t module_offset) {
  SyntaxDiagnosis diagnosis;
  diagnosis.offset = module_offset;
  Scanner scanner(text);
  try {
    scanner.ScanText();
    return diagnosis;  // the scan found no error: no reason to tell
  } catch (const Stop& stop) {
    if (stop.offset != module_offset) return diagnosis;
    diagnosis.reason = stop.reason;
    diagnosis.offset = stop.shown;
    if (stop.end_of_text) {
      // Shown after the last visible character rather than on a blank line.
      size_t end = stop.offset;
      while (end > 0 && IsWhitespace(text[end - 1])) --end;
      diagnosis.offset = end;
    }
  }
  return diagnosis;
}

std::string FormatSyntaxError(std::string_view name, std::string_view text,
                              const SyntaxDiagnosis& diagnosis) {
  const size_t offset = diagnosis.offset < text.size() ? diagnosis.offset
                                                       : text.size();
  const TextPlace place = PlaceOf(text, offset);
  std::string out(name);
  out += ":" + std::to_string(place.line) + ":" +
         std::to_string(place.column) + ": syntax error";
  if (!diagnosis.reason.empty()) out += ": " + diagnosis.reason;
  out += '\n';
  size_t start = offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;
  size_t end = text.find('\n', offset);
  if (end == std::string_view::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;
  // A long line (a minified file) is shown around the column.
  auto character_start = [&](size_t i) {
    while (i > 0 && i < text.size() &&
           (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
      --i;
    }
    return i;
  };
  const bool cut_start = offset > start + kShownBefore;
  if (cut_start) start = character_start(offset - kShownBefore);
  const bool cut_end = end > start + kShownLine;
  if (cut_end) end = character_start(start + kShownLine);
  std::string line = cut_start ? "..." : "";
  std::string caret = cut_start ? "   " : "";
  for (size_t i = start; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Control bytes would move the terminal's cursor: one '?' each.
    line += byte == '\t' || (byte >= 0x20 && byte != 0x7F) ? text[i] : '?';
    if (i < offset && (byte & 0xC0) != 0x80) caret += byte == '\t' ? '\t' : ' ';
  }
  if (cut_end) line += "...";
  out += line + "\n" + caret + "^\n";
  return out;
}

}  // namespace qevtool
