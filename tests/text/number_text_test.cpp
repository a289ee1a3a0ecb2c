#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qev_text {
namespace {

std::string Format(double value) {
  char text[kNumberTextCapacity];
  return std::string(text, FormatNumber(value, text));
}

// A xorshift sequence of 64-bit patterns: each call gives the next one, so
// every run sees the same inputs.
class XorShift {
 public:
  explicit XorShift(uint64_t seed) : bits_(seed) {}
  uint64_t operator()() {
    bits_ ^= bits_ << 13;
    bits_ ^= bits_ >> 7;
    bits_ ^= bits_ << 17;
    return bits_;
  }

 private:
  uint64_t bits_;
};

// The double whose bits are `bits`.
double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

TEST(NumberTextTest, FormatsWithThirtyTwoSignificantDigits) {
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

// The text that the C library gives for "%.32g" in the "C" locale, whose
// output has no trailing zeros to trim.
std::string Reference(double value) {
  char text[80];
  int length = std::snprintf(text, sizeof(text), "%.32g", value);
  return std::string(text, static_cast<size_t>(length));
}

// Values at the edges of the digit and exponent ranges, and the neighbours
// of the places where the format changes from fixed to exponent form.
TEST(NumberTextTest, EdgesFormatAsTheCLibraryDoes) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::vector<double> values = {
      0.0,
      -0.0,
      1e-308,
      -1e-308,
      5e-324,
      DBL_MIN,
      DBL_MAX,
      -DBL_MAX,
      DBL_EPSILON,
      1.7976931348623157e308,
      2.2250738585072009e-308,
      0.1 + 0.2,
      1.0 / 3,
      2.0 / 3,
      123456789012345678.0,
      12345678901234567890123456789012.0,
      9007199254740993.0,
      9007199254740992.0,
      4503599627370495.5,
      0.5,
      0.25,
      1e15,
      1e16,
      1e17,
      1e22,
      1e23,
      0.30000000000000004,
      1.0000000000000002,
      0.9999999999999999,
      1e-4,
      1e-5,
      1e31,
      1e32,
      99999999999999991611392.0,
  };
  // Powers of ten and their neighbours across the whole exponent range.
  for (int exponent = -325; exponent <= 309; ++exponent) {
    double power = std::pow(10.0, exponent);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, INFINITY));
    values.push_back(-power * 3.5);
  }
  // Whole numbers around the limits of exact integers.
  for (double base : {1.0, 1e15, 9007199254740992.0, 1e31, 1e32}) {
    for (int step = -3; step <= 3; ++step) {
      values.push_back(base + step);
      values.push_back(-(base + step));
    }
  }
  for (double value : values) {
    if (!std::isfinite(value)) continue;
    EXPECT_EQ(Format(value), Reference(value)) << Reference(value);
  }
}

TEST(NumberTextTest, RandomBitPatternsFormatAsTheCLibraryDoes) {
  XorShift next(0x243F6A8885A308D3u);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = next();
    const double value = FromBits(bits);
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(Format(value), Reference(value)) << Reference(value);
    // Values of everyday magnitudes, with and without a fraction.
    double everyday = static_cast<double>(bits % 2000000001) / 1000 - 1000000;
    ASSERT_EQ(Format(everyday), Reference(everyday)) << Reference(everyday);
    double whole = static_cast<double>(static_cast<int64_t>(bits >> 11)) *
                   (bits % 2 ? 1 : -1);
    ASSERT_EQ(Format(whole), Reference(whole)) << Reference(whole);
  }
}

// Values with fractions of every binary length that the fixed form can
// hold, and values whose 33rd significant digit is an exact 5 (ties, which
// round to an even last digit), or a 5 followed by more digits.
TEST(NumberTextTest, FractionsOfEveryLengthFormatAsTheCLibraryDoes) {
  XorShift next(0x13198A2E03707344u);
  for (int k = 1; k <= 130; ++k) {
    const double unit = std::ldexp(1.0, -k);
    for (double whole :
         {0.0, 1.0, 7.0, 12.0, 123.0, 999.0, 65535.0, 4294967295.0, 1e15}) {
      for (double value : {whole + unit, whole + 3 * unit, whole - unit,
                           whole + 0.5 - unit, whole + 1 - unit}) {
        EXPECT_EQ(Format(value), Reference(value)) << Reference(value);
        EXPECT_EQ(Format(-value), Reference(-value)) << Reference(-value);
      }
    }
    for (int i = 0; i < 300; ++i) {
      // A random odd mantissa of 1 to 53 bits over 2 to the power k.
      int width = 1 + static_cast<int>(next() % 53);
      uint64_t mantissa = (next() >> (64 - width)) | 1;
      double value = std::ldexp(static_cast<double>(mantissa), -k);
      ASSERT_EQ(Format(value), Reference(value)) << Reference(value);
    }
  }
  // Decimals of everyday precision, as generated data holds them.
  for (int i = 0; i < 100000; ++i) {
    int64_t units = static_cast<int64_t>(next() % 19980000001) - 9990000000;
    for (double scale : {1e7, 1e3, 1e5, 1e2}) {
      double value = static_cast<double>(units) / scale;
      ASSERT_EQ(Format(value), Reference(value)) << Reference(value);
    }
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
    double value = -1;
    EXPECT_TRUE(ParseNumber(c.text, std::strlen(c.text), &value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  const char* kRejected[] = {"",      "1,5",        "1 2",          "0x1",
                             "1e999", "-0.001e312", "1e99999999999"};
  for (const char* text : kRejected) {
    double value;
    EXPECT_FALSE(ParseNumber(text, std::strlen(text), &value)) << text;
  }
}

// A number token ends at the first byte that is neither a digit nor a point
// (a sign only leads), and reads as ParseNumber reads its text, bit for bit:
// at the edges of the plain form (19 digits, 2^53, zeros, a second point)
// and for tokens of every length and point position.
TEST(NumberTextTest, TokensScanAndReadAsTheirTexts) {
  const struct {
    const char* text;
    size_t length;  // of the token
  } kTokens[] = {
      {"0", 1},
      {"-0", 2},
      {"-0.000", 6},
      {"+7]", 2},
      {"-.5,", 3},
      {".", 1},
      {"-", 1},
      {"+-1", 1},
      {"1.2.3 ", 5},
      {"1..", 3},
      {"12e3", 2},
      {"9007199254740992", 16},       // 2^53
      {"9007199254740993", 16},       // past 2^53
      {"-900719925474099.3", 18},
      {"1234567890123456789", 19},    // 19 digits
      {"12345678901234567890", 20},   // 20
      {"0000000000000000000001.5", 24},
      {"0.1000000000000000055511", 24},
      {"1.7976931348623157", 18},
      {"123.4567890)", 11},
  };
  for (const auto& c : kTokens) {
    double value = -1;
    const char* end = ReadNumberToken(c.text, kMaxNumberTokenChars, &value);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.length) << c.text;
    double expected = -2;
    ASSERT_TRUE(ParseNumber(c.text, c.length, &expected)) << c.text;
    EXPECT_EQ(0, std::memcmp(&value, &expected, sizeof value)) << c.text;
  }
  XorShift next(0x9E3779B97F4A7C15u);
  for (int i = 0; i < 50000; ++i) {
    const uint64_t bits = next();
    std::string text = bits & 1 ? "-" : (bits & 2 ? "+" : "");
    const int count = 1 + static_cast<int>((bits >> 2) % 21);
    const int point = static_cast<int>((bits >> 8) % (count + 2));
    for (int d = 0; d < count; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + next() % 10);
    }
    const size_t length = text.size();
    text += "]";
    double value = -1;
    ASSERT_EQ(ReadNumberToken(text.c_str(), kMaxNumberTokenChars, &value),
              text.c_str() + length);
    double expected = -2;
    ASSERT_TRUE(ParseNumber(text.data(), length, &expected)) << text;
    ASSERT_EQ(0, std::memcmp(&value, &expected, sizeof value)) << text;
  }
  // Past the longest length asked for, the token's end still comes back and
  // the value is left alone.
  const std::string long_token(150, '1');
  double untouched = 5;
  EXPECT_EQ(ReadNumberToken(long_token.c_str(), 100, &untouched),
            long_token.c_str() + long_token.size());
  EXPECT_EQ(untouched, 5);
}

// Texts at the edges of the range and of the digits a double holds read as
// the C library's strtod reads them.
TEST(NumberTextTest, EdgesReadAsTheCLibraryDoes) {
  const char* kTexts[] = {
      "0.1",
      "0.10000000000000000555111512312578",
      "0.1000000000000000055511151231257827021181583404541015625",
      "4.9406564584124654417656879286822e-324",
      "5e-324",
      "3e-324",
      "2.4703282292062328e-324",
      "2.2250738585072014e-308",
      "2.2250738585072011e-308",
      "1e-308",
      "-1e-308",
      "1.7976931348623157e308",
      "1.7976931348623158e+308",
      "-1.7976931348623157E308",
      "179769313486231570000000000000000000e273",
      "9007199254740993",
      "9007199254740992.5",
      "123456789012345678901234567",
      "0.30000000000000004",
      "0.3000000000000000444089209850062616",
      "-0",
      "-0.0e-5",
      "+00000000000000000000000000000000000000000001e-10",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.00000000000000011102230246251565404236316680908203124",
  };
  for (const char* text : kTexts) {
    double value = 0;
    ASSERT_TRUE(ParseNumber(text, std::strlen(text), &value)) << text;
    double reference = std::strtod(text, nullptr);
    EXPECT_EQ(std::memcmp(&value, &reference, sizeof(value)), 0) << text;
  }
  // Beyond the largest double: no text reads as an infinity.
  for (const char* text :
       {"1.7976931348623159e308", "-1.8e308", "1e309", "2e308"}) {
    double value;
    EXPECT_FALSE(ParseNumber(text, std::strlen(text), &value)) << text;
  }
}

// Texts of 1 to 40 significant digits with decimal exponents around the
// reach of the short way (10^-27 to 10^27), and texts a few units in their
// last digit away from the halfway point between two neighbouring doubles,
// read as the C library's strtod reads them.
TEST(NumberTextTest, LongAndNearHalfwayTextsReadAsTheCLibraryDoes) {
  XorShift next(0x452821E638D01377u);
  auto expect_as_strtod = [](const std::string& text) {
    double value = 0;
    ASSERT_TRUE(ParseNumber(text.data(), text.size(), &value)) << text;
    const double reference = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&value, &reference, sizeof(value)), 0) << text;
  };
  for (int i = 0; i < 50000; ++i) {
    const int count = 1 + static_cast<int>(next() % 40);
    std::string digits;
    for (int d = 0; d < count; ++d) {
      digits += static_cast<char>('0' + next() % 10);
    }
    const int exponent = static_cast<int>(next() % 71) - 35;
    const size_t point = static_cast<size_t>(next() % (digits.size() + 1));
    std::string text = (next() % 2 ? "-" : "") + digits.substr(0, point) + "." +
                       digits.substr(point) + "e" + std::to_string(exponent);
    expect_as_strtod(text);
  }
  for (int i = 0; i < 10000; ++i) {
    // Halfway between a double of everyday magnitude and the next one up,
    // exactly (the 80-bit format holds it), and a few units beside it.
    const int scale = static_cast<int>(next() % 50) - 25;
    const double low = std::ldexp(
        static_cast<double>((next() >> 11) | (uint64_t{1} << 52)), scale - 52);
    const long double half =
        (static_cast<long double>(low) +
         static_cast<long double>(std::nextafter(low, INFINITY))) /
        2;
    char exact[96];
    std::snprintf(exact, sizeof exact, "%.40Le", half);
    const std::string text(exact);
    const size_t e = text.find('e');
    for (int step = -3; step <= 3; ++step) {
      // The mantissa as an integer of 41 digits, moved by `step` units.
      std::string mantissa = text.substr(0, 1) + text.substr(2, e - 2);
      int carry = step;
      for (size_t d = mantissa.size(); d-- > 0 && carry != 0;) {
        int digit = mantissa[d] - '0' + carry;
        carry = digit < 0 ? -1 : digit > 9 ? 1 : 0;
        mantissa[d] = static_cast<char>('0' + (digit + 10) % 10);
      }
      expect_as_strtod(mantissa.substr(0, 1) + "." + mantissa.substr(1) +
                       text.substr(e));
      // Only the first 19 to 21 digits.
      for (size_t keep = 19; keep <= 21; ++keep) {
        expect_as_strtod(mantissa.substr(0, 1) + "." +
                         mantissa.substr(1, keep - 1) + text.substr(e));
      }
    }
  }
}

TEST(NumberTextTest, EveryFormattedNumberReadsBackExactly) {
  XorShift next(0x9E3779B97F4A7C15u);
  for (int i = 0; i < 20000; ++i) {
    const double value = FromBits(next());
    if (!std::isfinite(value)) continue;
    char text[kNumberTextCapacity];
    size_t length = FormatNumber(value, text);
    double back;
    ASSERT_TRUE(ParseNumber(text, length, &back)) << std::string(text, length);
    ASSERT_EQ(std::memcmp(&value, &back, sizeof(value)), 0)
        << std::string(text, length);
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
uint16_t ReadX87Control() {
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

void WriteX87Control(uint16_t control) {
  __asm__ volatile("fldcw %0" : : "m"(control));
}

// Hosts may leave the x87 unit in another mode than the C runtime's (32-bit
// Windows programs often run it at 53-bit precision): reading gives the same
// doubles in every mode.
TEST(NumberTextTest, ReadingIgnoresTheX87ModeTheHostLeaves) {
  std::vector<std::string> texts;
  XorShift next(0x2545F4914F6CDD1Du);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = next();
    const unsigned long long digits = bits % 10000000000000000000u;
    const int exponent = static_cast<int>(bits >> 58) - 30;  // -30 to 33
    texts.push_back(std::to_string(digits) + "e" + std::to_string(exponent));
  }
  std::vector<double> expected;
  for (const std::string& text : texts) {
    double value = 0;
    ASSERT_TRUE(ParseNumber(text.data(), text.size(), &value)) << text;
    expected.push_back(value);
  }
  const uint16_t saved = ReadX87Control();
  const struct {
    const char* name;
    uint16_t control;
  } kModes[] = {
      {"53-bit precision", static_cast<uint16_t>((saved & ~0x0300) | 0x0200)},
      {"24-bit precision", static_cast<uint16_t>(saved & ~0x0300)},
      {"rounding toward zero", static_cast<uint16_t>(saved | 0x0C00)},
      {"rounding upward", static_cast<uint16_t>((saved & ~0x0C00) | 0x0800)},
  };
  for (const auto& mode : kModes) {
    std::vector<std::string> wrong;
    WriteX87Control(mode.control);
    for (size_t i = 0; i < texts.size(); ++i) {
      double value = 0;
      if (!ParseNumber(texts[i].data(), texts[i].size(), &value) ||
          std::memcmp(&value, &expected[i], sizeof value) != 0) {
        wrong.push_back(texts[i]);
      }
    }
    WriteX87Control(saved);
    EXPECT_TRUE(wrong.empty()) << mode.name << ": " << wrong.size()
                               << " texts read otherwise, first " << wrong[0];
  }
}
#endif  // x86 with GNU assembly

}  // namespace
}  // namespace qev_text
