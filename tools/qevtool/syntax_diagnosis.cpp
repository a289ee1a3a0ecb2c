#include "syntax_diagnosis.h"

#include <cstdio>
#include <utility>

#include "diagnostics.h"

#include "qev/client.hpp"

namespace qevtool {
namespace {

using qev::client::detail::SyntaxScan;
using qev::client::detail::SyntaxStop;

bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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

// The tool's words for where the client's scan of the module's grammar
// stopped (the scan stops where the module's parser stops, with the same
// limits; were they to change, it would stop elsewhere than the module and
// the reason would be left out, never a wrong one shown).
class Wording {
 public:
  Wording(std::string_view text, const SyntaxStop& stop)
      : text_(text), stop_(stop) {}

  std::string Reason() const {
    using What = SyntaxStop::What;
    switch (stop_.what) {
      case What::kEndOfInput: {
        if (stop_.open.empty()) return "end of input, no value";
        const size_t opened = stop_.open.back();
        return std::string("end of input, unclosed ") + text_[opened] +
               " opened at " + Where(opened);
      }
      case What::kUnexpectedClose:
        return UnexpectedClose(text_[stop_.start]);
      case What::kUnexpectedByte:
        return UnexpectedCharacter(stop_.offset);
      case What::kNestingTooDeep:
        return "nesting deeper than " + std::to_string(SyntaxScan::kMaxDepth) +
               " levels";
      case What::kBadKey:
        return "a dictionary key must be a word or a (string)";
      case What::kWordTooLong:
      case What::kStringTooLong:
        return TooLong("string", SyntaxScan::kMaxString);
      case What::kUnterminatedString:
        return "end of input, unterminated string opened at " +
               Where(stop_.start);
      case What::kNumberTooLong:
        return TooLong("number", SyntaxScan::kMaxNumber);
      case What::kUnterminatedUnicode:
        return "end of input, unterminated Unicode string opened at " +
               Where(stop_.start);
      case What::kUnicodeTooLong:
        return "Unicode string longer than " +
               std::to_string(SyntaxScan::kMaxUnicode - 1) + " digits";
      case What::kUnicodeNotHex:
        return "a Unicode string is groups of four hexadecimal digits";
      case What::kTextAfterValue:
        break;
    }
    return "unexpected text after the value";
  }

  // The error is the end of the text.
  bool EndOfText() const {
    using What = SyntaxStop::What;
    return stop_.what == What::kEndOfInput ||
           stop_.what == What::kUnterminatedString ||
           stop_.what == What::kUnterminatedUnicode;
  }

 private:
  std::string Where(size_t offset) const {
    const TextPlace place = PlaceOf(text_, offset);
    return std::to_string(place.line) + ":" + std::to_string(place.column);
  }

  static std::string TooLong(const char* what, size_t limit) {
    return std::string(what) + " longer than " + std::to_string(limit) +
           " characters";
  }

  // A closing bracket where a value is expected.
  std::string UnexpectedClose(char close) const {
    std::string reason = std::string("unexpected ") + close;
    if (stop_.open.empty()) return reason + ", nothing is open";
    const size_t opened = stop_.open.back();
    if ((text_[opened] == '<') == (close == '>')) {
      return reason + ", the last key has no value";
    }
    return reason + ", the " + text_[opened] + " opened at " + Where(opened) +
           " is still open";
  }

  // The character at `at`, which begins no value: itself when it is
  // printable ASCII or a well-formed UTF-8 character, else its byte value.
  std::string UnexpectedCharacter(size_t at) const {
    const auto byte = static_cast<unsigned char>(text_[at]);
    char text[64];
    if (byte >= 0x21 && byte <= 0x7E) {
      std::snprintf(text, sizeof text, "unexpected character '%c'", byte);
      return text;
    }
    const size_t length = Utf8Length(text_.substr(at));
    if (length > 1) {
      return "unexpected character '" + std::string(text_.substr(at, length)) +
             "' (only ASCII letters begin words)";
    }
    std::snprintf(text, sizeof text, "unexpected byte 0x%02X", byte);
    return text;
  }

  std::string_view text_;
  const SyntaxStop& stop_;
};

}  // namespace

size_t FindZeroByte(std::string_view text) { return text.find('\0'); }

SyntaxDiagnosis DiagnoseSyntaxError(std::string_view text, size_t value_start,
                                    size_t module_offset) {
  SyntaxDiagnosis diagnosis;
  diagnosis.offset = module_offset;
  SyntaxScan scan(text);
  scan.Seek(value_start);
  // No error found, or another than the module's: no reason to tell.
  if (!scan.NextValue() || scan.offset() != module_offset) return diagnosis;
  const Wording wording(text, scan.stop());
  diagnosis.reason = wording.Reason();
  diagnosis.offset = scan.stop().start;
  if (wording.EndOfText()) {
    // Shown after the last visible character rather than on a blank line.
    size_t end = scan.offset();
    while (end > 0 && IsWhitespace(text[end - 1])) --end;
    diagnosis.offset = end;
  }
  return diagnosis;
}

Diagnostic SyntaxDiagnostic(std::string_view name, std::string_view text,
                            const SyntaxDiagnosis& diagnosis) {
  std::string message = "syntax error";
  if (!diagnosis.reason.empty()) message += ": " + diagnosis.reason;
  return LocatedDiagnostic(std::string(name), SourceText(text),
                           diagnosis.offset, std::move(message));
}

std::string FormatSyntaxError(std::string_view name, std::string_view text,
                              const SyntaxDiagnosis& diagnosis) {
  return FormatText(SyntaxDiagnostic(name, text, diagnosis));
}

}  // namespace qevtool
