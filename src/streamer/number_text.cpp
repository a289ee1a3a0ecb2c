#include "streamer/number_text.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "streamer/text_chars.h"

namespace NPOSStreamerImpl {
namespace {

constexpr int kSignificantDigits = 32;

// Classes of the bytes of number texts.
enum : uint8_t {
  kDigit = 1,      // 0 to 9
  kSign = 2,       // + and -
  kPoint = 4,      // .
  kComma = 8,      // , (a decimal point in some conventions)
  kExponent = 16,  // E and e
};

struct NumberCharTable {
  uint8_t classes[256];
};

constexpr NumberCharTable MakeNumberCharTable() {
  NumberCharTable table{};
  for (int c = '0'; c <= '9'; ++c) table.classes[c] = kDigit;
  table.classes['+'] = table.classes['-'] = kSign;
  table.classes['.'] = kPoint;
  table.classes[','] = kComma;
  table.classes['E'] = table.classes['e'] = kExponent;
  return table;
}

constexpr NumberCharTable kNumberChars = MakeNumberCharTable();

uint8_t ClassOf(char c) {
  return kNumberChars.classes[static_cast<unsigned char>(c)];
}

// Drops the trailing zeros of a fraction, then a point left at the end, when
// the text consists of "+-0123456789.," only and has a point.
size_t TrimFraction(const char* text, size_t length) {
  uint8_t all = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t kind = ClassOf(text[i]);
    if ((kind & (kDigit | kSign | kPoint | kComma)) == 0) return length;
    all |= kind;
  }
  if ((all & (kPoint | kComma)) == 0) return length;
  while (length > 1 && text[length - 1] == '0') --length;
  if (length > 1 && (ClassOf(text[length - 1]) & (kPoint | kComma)) != 0) {
    --length;
  }
  return length;
}

// Skips a run of digits starting at `*pos`; answers how many there were.
size_t SkipDigits(const char* text, size_t length, size_t* pos) {
  size_t start = *pos;
  while (*pos < length && IsDecimalDigit(text[*pos])) ++*pos;
  return *pos - start;
}

bool IsNumberCharacter(char c) {
  return (ClassOf(c) & (kDigit | kSign | kPoint | kExponent)) != 0;
}

// The length of the longest prefix of the form: optional sign, digits with an
// optional fraction (at least one digit in all), then an optional exponent
// that has digits. Zero when the text does not begin with a number.
size_t DecimalPrefixLength(const char* text, size_t length) {
  size_t pos = 0;
  if (pos < length && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t digits = SkipDigits(text, length, &pos);
  if (pos < length && text[pos] == '.') {
    ++pos;
    digits += SkipDigits(text, length, &pos);
  }
  if (digits == 0) return 0;
  const size_t mantissa_end = pos;
  if (pos < length && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < length && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (SkipDigits(text, length, &pos) == 0) return mantissa_end;
  }
  return pos;
}

// Whether a text of decimal syntax that lies outside the range of a double
// is too close to zero rather than too large: the decimal exponent of its
// first significant digit is negative. Such a text reads as a zero.
bool IsBelowRange(const char* text, size_t length) {
  size_t pos = 0;
  if (text[pos] == '+' || text[pos] == '-') ++pos;
  while (pos < length && text[pos] == '0') ++pos;
  long exponent = static_cast<long>(SkipDigits(text, length, &pos)) - 1;
  if (exponent < 0 && pos < length && text[pos] == '.') {
    ++pos;
    for (; pos < length && text[pos] == '0'; ++pos) --exponent;
  }
  while (pos < length && text[pos] != 'e' && text[pos] != 'E') ++pos;
  if (pos == length) return exponent < 0;
  ++pos;
  bool negative = text[pos] == '-';
  if (text[pos] == '+' || negative) ++pos;
  // An exponent of more than five digits decides on its own.
  long value = 0;
  for (; pos < length && value < 100000; ++pos) {
    value = value * 10 + (text[pos] - '0');
  }
  return exponent + (negative ? -value : value) < 0;
}

}  // namespace

size_t FormatNumber(double value, char (&text)[kNumberTextCapacity]) {
  std::to_chars_result result =
      std::to_chars(text, text + kNumberTextCapacity, value,
                    std::chars_format::general, kSignificantDigits);
  size_t length = static_cast<size_t>(result.ptr - text);
  // Only a text that ends in a zero or a point can be trimmed.
  char last = text[length - 1];
  return last == '0' || last == '.' || last == ',' ? TrimFraction(text, length)
                                                   : length;
}

bool ParseNumber(const char* text, size_t length, double* value) {
  if (length == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    if (!IsNumberCharacter(text[i])) return false;
  }
  const size_t prefix = DecimalPrefixLength(text, length);
  if (prefix == 0) {
    *value = 0;
    return true;
  }
  const char* first = text;
  if (*first == '+') ++first;  // from_chars takes no plus sign
  std::from_chars_result result =
      std::from_chars(first, text + prefix, *value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range &&
      IsBelowRange(text, prefix)) {
    *value = *text == '-' ? -0.0 : 0.0;
    return true;
  }
  return result.ec == std::errc() && result.ptr == text + prefix;
}

}  // namespace NPOSStreamerImpl
