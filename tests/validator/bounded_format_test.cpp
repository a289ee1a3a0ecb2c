// Bounded, locale-independent formatting and the integer conversions of
// bounds. These touch no host service.
#include "validator/bounded_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "validator/number_conversion.h"

namespace NPOSValidatorImpl {
namespace {

// The text must fit 1024 bytes with its zero; the longest here, the lowest double under %f, takes
// a sign, 309 digits, a point and six decimals, 317 characters.
std::string Format(const char* format, std::initializer_list<FormatArg> args) {
  char buffer[1024];
  EXPECT_TRUE(FormatBounded(buffer, sizeof buffer, format, args));
  return buffer;
}

TEST(BoundedFormatTest, DirectivesMatchPrintfInTheCLocale) {
  const double kReals[] = {5.0,
                           -0.5,
                           -0.0,
                           1.23456789,
                           2.5e-7,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::denorm_min(),
                           HUGE_VAL,
                           -HUGE_VAL};
  for (double real : kReals) {
    char expected[1024];
    std::snprintf(expected, sizeof expected, "%f", real);
    EXPECT_EQ(Format("%f", {real}), expected) << real;
  }
  // NaN is compared with a fixed text, since printf implementations may spell it differently, for
  // instance with a sign.
  EXPECT_EQ(Format("%f", {std::nan("")}), "nan");
  EXPECT_EQ(
      Format("[%d]: %s %% %d", {int32_t{3}, "x", int32_t{-2147483647 - 1}}),
      "[3]: x % -2147483648");
  EXPECT_EQ(Format("%s", {static_cast<const char*>(nullptr)}), "(null)");
}

TEST(BoundedFormatTest, NeverWritesPastTheBuffer) {
  struct Case {
    size_t size;
    bool fits;
    const char* text;
  };
  // "abxcd" needs six bytes with its terminating zero.
  const Case kCases[] = {
      {7, true, "abxcd"},
      {6, true, "abxcd"},
      {5, false, "abxc"},
      {1, false, ""},
  };
  // Size 5 has room for four characters and the zero, so "abxcd" is cut to "abxc" and the call
  // answers false; size 1 leaves room for the zero alone.
  for (const Case& c : kCases) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(FormatBounded(buffer, c.size, "ab%scd", {"x"}), c.fits) << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
    // Bytes from the stated size on must keep their fill, though the array itself is larger.
    for (size_t i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#');
  }
  // With size 0 there is no room even for the zero, so the byte must stay as it was.
  char untouched = '#';
  EXPECT_FALSE(FormatBounded(&untouched, 0, "a", {}));
  EXPECT_EQ(untouched, '#');
}

// Covers in turn a wrong type, too few arguments, too many, an unknown directive and a percent
// sign that ends the format.
TEST(BoundedFormatTest, RejectsArgumentsThatDoNotMatchTheFormat) {
  char buffer[16];
  EXPECT_THROW(FormatBounded(buffer, sizeof buffer, "%d", {"text"}),
               std::invalid_argument);
  EXPECT_THROW(FormatBounded(buffer, sizeof buffer, "%s %s", {"one"}),
               std::invalid_argument);
  EXPECT_THROW(FormatBounded(buffer, sizeof buffer, "%s", {"a", "b"}),
               std::invalid_argument);
  EXPECT_THROW(FormatBounded(buffer, sizeof buffer, "%x", {int32_t{1}}),
               std::invalid_argument);
  EXPECT_THROW(FormatBounded(buffer, sizeof buffer, "50%", {}),
               std::invalid_argument);
}

TEST(NumberConversionTest, Int32ValuesAndTruncationAreDefinedForEveryDouble) {
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    bool isInt32;
    int32_t truncated;
  };
  // Fractions are cut toward zero, values beyond the range stop at the nearer limit and NaN gives
  // 0, where a plain cast would be undefined. 2147483648.0 is one too many, so it is no int32 and
  // truncates to 2147483647.
  const Case kCases[] = {
      {3.0, true, 3},
      {-0.0, true, 0},
      {3.5, false, 3},
      {-3.5, false, -3},
      {2147483647.0, true, 2147483647},
      {2147483648.0, false, 2147483647},
      {-2147483648.0, true, -2147483647 - 1},
      {-2147483649.0, false, -2147483647 - 1},
      {1e300, false, 2147483647},
      {-1e300, false, -2147483647 - 1},
      {kInf, false, 2147483647},
      {-kInf, false, -2147483647 - 1},
      {std::nan(""), false, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsInt32Value(c.value), c.isInt32) << c.value;
    EXPECT_EQ(TruncateToInt32(c.value), c.truncated) << c.value;
  }
}

}  // namespace
}  // namespace NPOSValidatorImpl
