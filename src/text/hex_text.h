// Hexadecimal texts of the TypeA 1.0 format: Unicode code units, binary-data
// bytes and raw-pointer values. Integer formats only, so no locale applies.
#ifndef QEV_TEXT_HEX_TEXT_H_
#define QEV_TEXT_HEX_TEXT_H_

#include <cstddef>
#include <cstdint>

namespace qev_text {

// The high byte in upper-case digits, the low byte in lower-case digits: four
// digits at `text`.
void FormatUnicodeUnitAt(uint16_t unit, char* text);
inline void FormatUnicodeUnit(uint16_t unit, char (&text)[4]) {
  FormatUnicodeUnitAt(unit, text);
}

// Two upper-case digits at `text`.
void FormatHexByteAt(uint8_t byte, char* text);
inline void FormatHexByte(uint8_t byte, char (&text)[2]) {
  FormatHexByteAt(byte, text);
}

// Room for the hexadecimal digits of any pointer-sized value.
constexpr size_t kPointerTextCapacity = 2 * sizeof(uintptr_t);
static_assert(kPointerTextCapacity >= 8, "pointers of at least 32 bits");

// Upper-case digits, at least eight, more only when the value needs them.
// Answers the number of digits written (not zero-terminated).
size_t FormatRawPointer(uintptr_t value, char (&text)[kPointerTextCapacity]);

// For each byte, the value of the hexadecimal digit (either case) or -1.
struct HexDigitTable {
  int8_t values[256];
};
extern const HexDigitTable kHexDigits;

// The value of a hexadecimal digit in either case, or -1 for any other byte.
inline int HexDigitValue(char c) {
  return kHexDigits.values[static_cast<unsigned char>(c)];
}

}  // namespace qev_text

#endif  // QEV_TEXT_HEX_TEXT_H_
