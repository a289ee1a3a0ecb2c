#include "streamer/number_text.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "streamer/text_chars.h"

namespace NPOSStreamerImpl {
namespace {

constexpr int kSignificantDigits = 32;

bool IsPlainDecimal(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (std::strchr("+-0123456789.,", text[i]) == nullptr) return false;
  }
  return true;
}

bool HasDecimalPoint(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '.' || text[i] == ',') return true;
  }
  return false;
}

// Drops the trailing zeros of a fraction, then a point left at the end.
size_t TrimFraction(const char* text, size_t length) {
  if (!IsPlainDecimal(text, length) || !HasDecimalPoint(text, length)) {
    return length;
  }
  while (length > 1 && text[length - 1] == '0') --length;
  if (length > 1 && (text[length - 1] == '.' || text[length - 1] == ',')) {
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
  return c != '\0' && std::strchr("+-0123456789.Ee", c) != nullptr;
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
  return TrimFraction(text, static_cast<size_t>(result.ptr - text));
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
