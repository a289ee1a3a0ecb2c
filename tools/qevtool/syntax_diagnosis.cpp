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

struct Stop {
  size_t offset;
  std::string reason;
  bool end_of_text;  // the error is the end of the text
};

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

  [[noreturn]] void Fail(std::string reason, bool end_of_text = false) {
    throw Stop{pos_, std::move(reason), end_of_text};
  }

  std::string Where(size_t offset) const {
    const TextPlace place = PlaceOf(text_, offset);
    return std::to_string(place.line) + ":" + std::to_string(place.column);
  }

  [[noreturn]] void FailAtEnd() {
    if (open_.empty()) Fail("end of input, no value", true);
    const size_t opened = open_.back();
    Fail(std::string("end of input, unclosed ") + text_[opened] +
             " opened at " + Where(opened),
         true);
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
      Fail(std::string("unexpected ") + c);
    }
    if (c == '`') return ScanUnicodeString();
    if (StartsNumber(c)) return ScanNumber();
    if (StartsString(c)) return ScanString();
    const auto byte = static_cast<unsigned char>(c);
    char reason[48];
    if (byte >= 0x21 && byte <= 0x7E) {
      std::snprintf(reason, sizeof reason, "unexpected character '%c'", c);
    } else {
      std::snprintf(reason, sizeof reason, "unexpected byte 0x%02X", byte);
    }
    Fail(reason);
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
        ScanValue();
        Fail("a dictionary key must be a word or a (string)");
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
      if (pos_ - start > kMaxStringChars) FailTooLong("string", kMaxStringChars);
      return;
    }
    const size_t opened = pos_;
    const size_t start = ++pos_;
    while (At() != ')') {
      if (At() == '\\') ++pos_;
      if (At() == '\0') {
        Fail("end of input, unterminated string opened at " + Where(opened),
             true);
      }
      ++pos_;
    }
    const size_t end = pos_++;
    if (end - start > kMaxStringChars) FailTooLong("string", kMaxStringChars);
  }

  void ScanNumber() {
    const size_t start = pos_++;
    while (IsDigit(At()) || At() == '.') ++pos_;
    if (pos_ - start > kMaxNumberChars) FailTooLong("number", kMaxNumberChars);
  }

  void ScanUnicodeString() {
    const size_t opened = pos_;
    const size_t start = ++pos_;
    while (At() != '`') {
      if (At() == '\0') {
        Fail("end of input, unterminated Unicode string opened at " +
                 Where(opened),
             true);
      }
      ++pos_;
    }
    const size_t end = pos_++;
    if (end - start > kMaxUnicodeChars) {
      Fail("Unicode string longer than " +
           std::to_string(kMaxUnicodeChars - 1) + " digits");
    }
    bool groups = (end - start) % 4 == 0;
    for (size_t i = start; groups && i < end; ++i) groups = IsHexDigit(text_[i]);
    if (!groups) {
      Fail("a Unicode string is groups of four hexadecimal digits");
    }
  }

  [[noreturn]] void FailTooLong(const char* what, size_t limit) {
    Fail(std::string(what) + " longer than " + std::to_string(limit) +
         " characters");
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
  const size_t line_start =
      offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;  // npos + 1 == 0
  size_t line_end = text.find('\n', offset);
  if (line_end == std::string_view::npos) line_end = text.size();
  if (line_end > line_start && text[line_end - 1] == '\r') --line_end;
  out.append(text.substr(line_start, line_end - line_start));
  out += '\n';
  for (size_t i = line_start; i < offset && i < line_end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\t') {
      out += '\t';
    } else if ((byte & 0xC0) != 0x80) {
      out += ' ';
    }
  }
  out += "^\n";
  return out;
}

}  // namespace qevtool
