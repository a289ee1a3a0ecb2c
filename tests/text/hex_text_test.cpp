/*
 * Checks the digit count and letter case that each hexadecimal formatter writes, and the values
 * that single digits read as. Expected texts are compared by explicit length, without relying on a
 * terminator.
 */
#include "text/hex_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qev_text {
namespace {

TEST(HexTextTest, UnicodeUnitsHaveUpperHighAndLowerLowBytes) {
  // Room for exactly four digits. In 0xABCD the high byte gives "AB" and the low byte "cd".
  char text[4];
  FormatUnicodeUnit(0x00E9, text);
  EXPECT_EQ(std::string(text, 4), "00e9");
  FormatUnicodeUnit(0x4E2D, text);
  EXPECT_EQ(std::string(text, 4), "4E2d");
  FormatUnicodeUnit(0xABCD, text);
  EXPECT_EQ(std::string(text, 4), "ABcd");
}

TEST(HexTextTest, BytesAreUpperCase) {
  char text[2];
  FormatHexByte(0x0A, text);
  EXPECT_EQ(std::string(text, 2), "0A");
  FormatHexByte(0xFF, text);
  EXPECT_EQ(std::string(text, 2), "FF");
}

TEST(HexTextTest, RawPointersHaveAtLeastEightDigits) {
  char text[kPointerTextCapacity];
  EXPECT_EQ(std::string(text, FormatRawPointer(0, text)), "00000000");
  EXPECT_EQ(std::string(text, FormatRawPointer(0xBEEF, text)), "0000BEEF");
  EXPECT_EQ(std::string(text, FormatRawPointer(0xFFFFFFFFu, text)), "FFFFFFFF");
  // 0x1ABCDEF01 needs nine digits and more than 32 bits, so it shows that eight is a minimum, not
  // a fixed width.
  if (sizeof(uintptr_t) == 8) {
    uintptr_t big = static_cast<uintptr_t>(0x1ABCDEF01ull);
    EXPECT_EQ(std::string(text, FormatRawPointer(big, text)), "1ABCDEF01");
    EXPECT_EQ(std::string(text, FormatRawPointer(UINTPTR_MAX, text)),
              "FFFFFFFFFFFFFFFF");
  }
}

TEST(HexTextTest, DigitValuesInEitherCase) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  // Most of these sit directly beside a valid range: '/' and ':' around the decimal digits, '@'
  // and 'G' around 'A' to 'F'.
  for (char c : {'g', 'G', ' ', '/', ':', '@', '`', '\0'}) {
    EXPECT_EQ(HexDigitValue(c), -1) << int(c);
  }
}

}  // namespace
}  // namespace qev_text
