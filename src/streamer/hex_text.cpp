/*
 * Turns code units, bytes and pointer values into hexadecimal digits without a terminator, and
 * single digits back into values.
 */
#include "streamer/hex_text.h"

namespace NPOSStreamerImpl {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

}  // namespace

// The high byte comes out in upper case, the low byte in lower case: 0xABCD gives "ABcd".
void FormatUnicodeUnit(uint16_t unit, char (&text)[4]) {
  text[0] = kUpperDigits[(unit >> 12) & 0xF];
  text[1] = kUpperDigits[(unit >> 8) & 0xF];
  text[2] = kLowerDigits[(unit >> 4) & 0xF];
  text[3] = kLowerDigits[unit & 0xF];
}

void FormatHexByte(uint8_t byte, char (&text)[2]) {
  text[0] = kUpperDigits[byte >> 4];
  text[1] = kUpperDigits[byte & 0xF];
}

size_t FormatRawPointer(uintptr_t value, char (&text)[kPointerTextCapacity]) {
  // Eight digits at least, padded with zeros, and more only while higher bits remain: 0x1A gives
  // "0000001A".
  size_t digits = 8;
  while (digits < sizeof(text) && (value >> (4 * digits)) != 0) ++digits;
  for (size_t i = 0; i < digits; ++i) {
    text[digits - 1 - i] = kUpperDigits[(value >> (4 * i)) & 0xF];
  }
  return digits;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace NPOSStreamerImpl
