#include "streamer/number_text.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace NPOSStreamerImpl {
namespace {

constexpr int kSignificantDigits = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
  while (*pos < length && IsDigit(text[*pos])) ++*pos;
  return *pos - start;
}

bool IsDecimalSyntax(const char* text, size_t length) {
  size_t pos = 0;
  if (pos < length && (text[pos] == '+' || text[pos] == '-')) ++pos;
  size_t digits = SkipDigits(text, length, &pos);
  if (pos < length && text[pos] == '.') {
    ++pos;
    digits += SkipDigits(text, length, &pos);
  }
  if (digits == 0) return false;
  if (pos < length && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < length && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (SkipDigits(text, length, &pos) == 0) return false;
  }
  return pos == length;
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
  if (!IsDecimalSyntax(text, length)) return false;
  const char* first = text;
  if (*first == '+') ++first;  // from_chars takes no plus sign
  std::from_chars_result result =
      std::from_chars(first, text + length, *value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range &&
      IsBelowRange(text, length)) {
    *value = *text == '-' ? -0.0 : 0.0;
    return true;
  }
  return result.ec == std::errc() && result.ptr == text + length;
}

}  // namespace NPOSStreamerImpl
