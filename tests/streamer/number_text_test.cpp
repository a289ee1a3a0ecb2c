/*
 * Checks the text form of doubles in both directions: the exact text from FormatNumber, the values
 * and refusals of ParseNumber, and a bit-for-bit round trip over pseudo-random finite values.
 * FormatNumber fills a caller's buffer and answers the length, which the tests hand on together
 * with the text.
 */
#include "streamer/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace NPOSStreamerImpl {
namespace {

// The constructor runs only after both arguments are evaluated, so the buffer is already filled
// when it is copied.
std::string Format(double value) {
  char text[kNumberTextCapacity];
  return std::string(text, FormatNumber(value, text));
}

TEST(NumberTextTest, FormatsWithThirtyTwoSignificantDigits) {
  // Fixed notation reaches from 1e-4 up to 1e31; 1e-5 and 1e32, whose integer part would need 33
  // digits, take an exponent.
  const struct {
    double value;
    const char* text;
  } kCases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {3, "3"},
      {123.0, "123"},
      {-2.5, "-2.5"},
      {0.1, "0.10000000000000000555111512312578"},
      {1e-4, "0.00010000000000000000479217360238593"},
      {1e-5, "1.0000000000000000818030539140313e-05"},
      {1e31, "9999999999999999635896294965248"},
      {1e32, "1.0000000000000000536616220439347e+32"},
      {4294967295.0, "4294967295"},
      {std::numeric_limits<double>::denorm_min(),
       "4.9406564584124654417656879286822e-324"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Format(c.value), c.text) << c.text;
  }
}

TEST(NumberTextTest, ReadsOnlyWholeDecimalTexts) {
  const struct {
    const char* text;
    double value;
  } kAccepted[] = {
      {"0", 0},
      {"+1", 1},
      {"-2.5", -2.5},
      {"1.", 1},
      {".5", 0.5},
      {"1E3", 1000},
      {"1e+3", 1000},
      {"25e-1", 2.5},
      {"007", 7},
      {"-0.0", -0.0},
      {"1e-400", 0},
      {"-0.001e-322", -0.0},
      {"1e-99999999999", 0},
      // The value is that of the longest decimal prefix, 0 without one.
      {"1e", 1},
      {"1e+", 1},
      {"1-2", 1},
      {"1.2.3", 1.2},
      {"2E3E4", 2000},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"e5", 0},
      {"--1", 0},
      {"+-1", 0},
  };
  for (const auto& c : kAccepted) {
    // No row expects -1, so a value that was left unset fails the comparison.
    double value = -1;
    EXPECT_TRUE(ParseNumber(c.text, std::strlen(c.text), &value)) << c.text;
    // Equality holds between 0 and -0.0, so the sign of a zero does not count here.
    EXPECT_EQ(value, c.value) << c.text;
  }
  // Overflow is refused while underflow reads as zero: -0.001e312 is -1e309, beyond the largest
  // double, but -0.001e-322 above rounds to -0.0.
  const char* kRejected[] = {"",      "1,5",        "1 2",          "0x1",
                             "1e999", "-0.001e312", "1e99999999999"};
  for (const char* text : kRejected) {
    double value;
    EXPECT_FALSE(ParseNumber(text, std::strlen(text), &value)) << text;
  }
}

TEST(NumberTextTest, EveryFormattedNumberReadsBackExactly) {
  // The seed must not be zero, because the shifts and exclusive-ors below would then yield zero
  // forever.
  uint64_t bits = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 20000; ++i) {
    bits ^= bits << 13;
    bits ^= bits >> 7;
    bits ^= bits << 17;
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    if (!std::isfinite(value)) continue;
    char text[kNumberTextCapacity];
    size_t length = FormatNumber(value, text);
    double back;
    ASSERT_TRUE(ParseNumber(text, length, &back)) << std::string(text, length);
    // Comparing the bytes tells -0.0 from 0, which == would not.
    ASSERT_EQ(std::memcmp(&value, &back, sizeof(value)), 0)
        << std::string(text, length);
  }
}

}  // namespace
}  // namespace NPOSStreamerImpl
