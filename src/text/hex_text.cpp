/*
 * Writes code units, bytes and pointers as hexadecimal digits without a terminating zero, and
 * builds at compile time the table that reads digits back.
 */
#include "text/hex_text.h"

namespace qev_text {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

constexpr int DigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr HexDigitTable MakeDigitTable() {
  HexDigitTable table{};
  for (int c = 0; c < 256; ++c) {
    table.values[c] = static_cast<int8_t>(DigitValue(c));
  }
  return table;
}

}  // namespace

// 0xABCD gives "ABcd".
void FormatUnicodeUnitAt(uint16_t unit, char* text) {
  text[0] = kUpperDigits[(unit >> 12) & 0xF];
  text[1] = kUpperDigits[(unit >> 8) & 0xF];
  text[2] = kLowerDigits[(unit >> 4) & 0xF];
  text[3] = kLowerDigits[unit & 0xF];
}

void FormatHexByteAt(uint8_t byte, char* text) {
  text[0] = kUpperDigits[byte >> 4];
  text[1] = kUpperDigits[byte & 0xF];
}

size_t FormatRawPointer(uintptr_t value, char (&text)[kPointerTextCapacity]) {
  // Starts at the minimum of eight; 0x123456789 needs nine. The size check must precede the shift,
  // since shifting by the value's full width is undefined.
  size_t digits = 8;
  while (digits < sizeof(text) && (value >> (4 * digits)) != 0) ++digits;
  for (size_t i = 0; i < digits; ++i) {
    text[digits - 1 - i] = kUpperDigits[(value >> (4 * i)) & 0xF];
  }
  return digits;
}

// The header's extern declaration gives this constexpr table external linkage.
constexpr HexDigitTable kHexDigits = MakeDigitTable();

}  // namespace qev_text
