#include "text/number_text.h"

#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "text/text_chars.h"
#include "text/word_scan.h"

namespace qev_text {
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
  table.classes[uint8_t{'+'}] = table.classes[uint8_t{'-'}] = kSign;
  table.classes[uint8_t{'.'}] = kPoint;
  table.classes[uint8_t{','}] = kComma;
  table.classes[uint8_t{'E'}] = table.classes[uint8_t{'e'}] = kExponent;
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

// Targets without 128-bit integers (32-bit ones) have no FixedDigits:
// to_chars writes every number there, with the same text.
#if defined(__SIZEOF_INT128__)
// The exact decimal digits of doubles that are written in fixed form and
// whose fraction has at most 124 binary digits: a double is an odd integer m
// times 2 to the power e, so its fraction has exactly -e decimal digits,
// which come out one by one by multiplying the binary fraction by ten. They
// are rounded to 32 significant digits half to even, as the C library's
// "%.32g" rounds them; trailing zeros of the fraction are dropped.
class FixedDigits {
 public:
  // Writes the text of `value` (finite, not zero) and answers its length,
  // or 0 when the value is outside the range above or its text would be in
  // exponent form (decimal exponent below -4).
  static size_t Format(double value, char* text) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) return 0;  // subnormal: far below the fixed form
    uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    int e = biased - 1075;
    const int zeros = __builtin_ctzll(m);
    m >>= zeros;
    e += zeros;
    char* out = text;
    if (bits >> 63) *out++ = '-';
    if (e >= 0) {
      // A whole number of at most 19 digits.
      if (e > 10) return 0;
      return static_cast<size_t>(std::to_chars(out, out + 20, m << e).ptr -
                                 text);
    }
    const int k = -e;
    if (k > 124) return 0;
    FixedDigits digits;
    const uint64_t whole = k >= 53 ? 0 : m >> k;
    if (k <= 60) {
      digits.Generate<uint64_t>(whole, m & ((uint64_t{1} << k) - 1), k);
    } else {
      using u128 = unsigned __int128;
      const u128 fraction =
          k >= 53 ? u128{m} : u128{m & ((uint64_t{1} << k) - 1)};
      digits.Generate<u128>(whole, fraction, k);
    }
    if (digits.exponent_ < -4) return 0;
    return static_cast<size_t>(digits.Write(out) - text);
  }

 private:
  static constexpr int kDigits = kSignificantDigits;

  // Fills digits_ from the whole part and the fraction (a fraction of 2 to
  // the power k) and rounds; count_ digits, the rest zeros. A Word of 64
  // bits takes two digits a step when k leaves room for a factor of 100.
  template <class Word>
  void Generate(uint64_t whole, Word fraction, int k) {
    const Word mask = (Word{1} << k) - 1;
    if (whole != 0) {
      count_ = static_cast<int>(
          std::to_chars(digits_, digits_ + kDigits, whole).ptr - digits_);
      exponent_ = count_ - 1;
    } else {
      // Leading zeros of the fraction are not significant; beyond four the
      // text is in exponent form.
      exponent_ = -1;
      for (;;) {
        fraction *= 10;
        int digit = static_cast<int>(fraction >> k);
        fraction &= mask;
        if (digit != 0) {
          digits_[count_++] = static_cast<char>('0' + digit);
          break;
        }
        if (--exponent_ < -4) return;
      }
    }
    if (sizeof(Word) == sizeof(uint64_t) && k <= 63) {
      // Eight digits a step; the digits beyond the 32nd and what is left of
      // the fraction then decide the rounding together.
      while (count_ < kDigits && fraction != 0) {
        const unsigned __int128 product =
            static_cast<unsigned __int128>(fraction) * 100000000u;
        PutEightDigits(static_cast<uint32_t>(product >> k), digits_ + count_);
        fraction = static_cast<uint64_t>(product) & mask;
        count_ += 8;
      }
      if (count_ > kDigits) {
        const char* tail = digits_ + kDigits;
        const char* const end = digits_ + count_;
        count_ = kDigits;
        if (*tail < '5') return;
        bool above = *tail > '5' || fraction != 0;
        while (!above && ++tail != end) above = *tail != '0';
        if (above || ((digits_[kDigits - 1] - '0') & 1)) RoundUp();
        return;
      }
    }
    while (count_ < kDigits && fraction != 0) {
      fraction *= 10;
      digits_[count_++] = static_cast<char>('0' + (fraction >> k));
      fraction &= mask;
    }
    if (fraction == 0) return;
    const Word half = Word{1} << (k - 1);
    if (fraction > half ||
        (fraction == half && ((digits_[kDigits - 1] - '0') & 1))) {
      RoundUp();
    }
  }

  // The eight digits of `value` (below 100,000,000), leading zeros included.
  static void PutEightDigits(uint32_t value, char* out) {
    const uint32_t high = value / 10000;
    const uint32_t low = value % 10000;
    std::memcpy(out, kDigitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, kDigitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, kDigitPairs + 2 * (low % 100), 2);
  }

  void RoundUp() {
    int i = kDigits - 1;
    while (i >= 0 && digits_[i] == '9') digits_[i--] = '0';
    if (i >= 0) {
      ++digits_[i];
      return;
    }
    // All nines: the carry adds a digit in front.
    digits_[0] = '1';
    ++exponent_;
  }

  // The fixed form: whole digits (or 0), then a point and the fraction's
  // digits without trailing zeros, if any are left.
  char* Write(char* out) const {
    int last = count_;  // digits past the last nonzero one are zeros
    while (last > 0 && digits_[last - 1] == '0') --last;
    int index = 0;
    if (exponent_ >= 0) {
      for (; index <= exponent_; ++index) {
        *out++ = index < last ? digits_[index] : '0';
      }
      if (index >= last) return out;
      *out++ = '.';
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int i = -1; i > exponent_; --i) *out++ = '0';
    }
    // A copy of fixed size, of which the digits up to `last` count; the
    // text buffer has room for it.
    std::memcpy(out, digits_ + index, kDigits);
    return out + (last - index);
  }

  static constexpr char kDigitPairs[] =
      "000102030405060708091011121314151617181920212223242526272829303132333435"
      "36373839"
      "404142434445464748495051525354555657585960616263646566676869707172737475"
      "76777879"
      "8081828384858687888990919293949596979899";

  // Room for the digits of a last step of eight beyond the 32nd digit, and
  // for Write's copy of fixed size from any digit of the whole part.
  char digits_[2 * kDigits];
  int count_ = 0;
  int exponent_ = 0;  // the decimal exponent of the first digit
};
#endif  // __SIZEOF_INT128__

// Whether the eight bytes of `word` are all decimal digits.
bool AllDecimalDigits(uint64_t word) {
  return ((word & 0xF0F0F0F0F0F0F0F0u) |
          (((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ==
         0x3333333333333333u;
}

// The value of eight decimal digits, the first in the lowest byte of
// `word`.
uint32_t EightDigitsValue(uint64_t word) {
  word -= 0x3030303030303030u;
  word = word * 10 + (word >> 8);  // pairs in every other byte
  word = (((word & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
          (((word >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
         32;
  return static_cast<uint32_t>(word);
}

// A decimal prefix as ScanDecimal finds it: up to 19 significant digits
// as an integer, times ten to the power `exponent`; digits past the 19th
// are dropped (the value then lies below that of the next integer).
struct DecimalText {
  bool negative = false;
  uint64_t digits = 0;
  int significant = 0;  // how many digits `digits` holds
  long exponent = 0;
  bool huge_exponent = false;  // an exponent of 10,000,000 or more
};

// The length of the longest prefix of the form: optional sign, digits with an
// optional fraction (at least one digit in all), then an optional exponent
// that has digits; zero when the text does not begin with a number. The
// prefix's value goes into `*decimal` on the way.
size_t ScanDecimal(const char* text, size_t length, DecimalText* decimal) {
  size_t pos = 0;
  if (pos < length && (text[pos] == '+' || text[pos] == '-')) {
    decimal->negative = text[pos] == '-';
    ++pos;
  }
  size_t digit_count = 0;
  long exponent = 0;
  // In locals, which nothing else can reach, until the end.
  uint64_t digits = 0;
  int significant = 0;
  // A run of digits from `pos`: leading zeros, then digits taken up to the
  // 19th, then digits dropped. Digits of the fraction lower the exponent
  // unless dropped; dropped digits of the whole part raise it.
  auto read_digits = [&](bool fraction) {
    const size_t start = pos;
    if (significant == 0) {
      while (pos < length && text[pos] == '0') ++pos;
    }
    // Whole words until one is not all digits; then byte by byte.
    bool words = kWordScan;
    while (significant < 19) {
      if (words && significant <= 11 && length - pos >= 8) {
        const uint64_t word = LoadWord(text + pos);
        if (AllDecimalDigits(word)) {
          digits = digits * 100000000 + EightDigitsValue(word);
          significant += 8;
          pos += 8;
          continue;
        }
        words = false;
      }
      if (pos == length || !IsDecimalDigit(text[pos])) break;
      digits = digits * 10 + static_cast<unsigned>(text[pos] - '0');
      ++significant;
      ++pos;
    }
    const size_t dropped = pos;
    if (significant == 19) {
      while (words && length - pos >= 8 &&
             AllDecimalDigits(LoadWord(text + pos))) {
        pos += 8;
      }
      while (pos < length && IsDecimalDigit(text[pos])) ++pos;
    }
    if (fraction) {
      exponent -= static_cast<long>(dropped - start);
    } else {
      exponent += static_cast<long>(pos - dropped);
    }
    digit_count += pos - start;
  };
  read_digits(false);
  if (pos < length && text[pos] == '.') {
    ++pos;
    read_digits(true);
  }
  if (digit_count == 0) return 0;
  decimal->digits = digits;
  decimal->significant = significant;
  const size_t mantissa_end = pos;
  if (pos < length && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool negative = false;
    if (pos < length && (text[pos] == '+' || text[pos] == '-')) {
      negative = text[pos] == '-';
      ++pos;
    }
    const size_t first = pos;
    long value = 0;
    for (; pos < length && IsDecimalDigit(text[pos]); ++pos) {
      if (value < 1000000) {
        value = value * 10 + (text[pos] - '0');
      } else {
        decimal->huge_exponent = true;
      }
    }
    if (pos == first) {
      decimal->exponent = exponent;
      return mantissa_end;
    }
    exponent += negative ? -value : value;
  }
  decimal->exponent = exponent;
  return pos;
}

#if (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
// Puts the x87 unit, while it lives, in the mode the C runtime starts it in:
// 64-bit precision, rounding to nearest, every exception masked. Hosts may
// leave it otherwise (32-bit Windows programs often run it at 53-bit
// precision), and both ExtendedValue and the C++ library's reading of
// numbers on 32-bit targets compute with it.
class X87Mode {
 public:
  X87Mode() {
    __asm__ volatile("fnstcw %0" : "=m"(saved_));
    const uint16_t wanted = static_cast<uint16_t>((saved_ & ~0x0F3F) | 0x033F);
    changed_ = wanted != saved_;
    if (changed_) __asm__ volatile("fldcw %0" : : "m"(wanted));
  }
  ~X87Mode() {
    if (changed_) __asm__ volatile("fldcw %0" : : "m"(saved_));
  }
  X87Mode(const X87Mode&) = delete;
  X87Mode& operator=(const X87Mode&) = delete;

 private:
  uint16_t saved_;
  bool changed_;
};
#else
class X87Mode {};
#endif

// The value of `decimal` the short way, where the machine has the x87
// 80-bit format with 64-bit significands and rounds to nearest at that
// precision: the integer and a power of ten up to 10^27 are exact in it,
// so one multiplication or division gives the value within half a unit of
// its last place, and the digits dropped add less than 19 units (the
// integer then has 19 digits). When no halfway point between two doubles
// lies that close, the double nearest to it is the double nearest to the
// text. False when that cannot be told (then from_chars decides). Runs in
// an X87Mode's scope.
bool ExtendedValue(const DecimalText& decimal, double* value) {
#if (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__))
  static_assert(std::numeric_limits<long double>::digits == 64,
                "the x87 extended format");
  static constexpr long double kPowers[] = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
      1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  constexpr long kMaxPower = sizeof(kPowers) / sizeof(kPowers[0]) - 1;
  if (decimal.digits == 0 || decimal.huge_exponent ||
      decimal.exponent > kMaxPower || decimal.exponent < -kMaxPower) {
    return false;
  }
  long double x = static_cast<long double>(decimal.digits);
  if (decimal.exponent >= 0) {
    x *= kPowers[decimal.exponent];
  } else {
    x /= kPowers[-decimal.exponent];
  }
  // The low 11 bits of the significand: the halfway point between two
  // doubles of this binade is at 1024 units.
  uint64_t significand;
  std::memcpy(&significand, &x, sizeof(significand));
  const unsigned low = static_cast<unsigned>(significand & 0x7FF);
  if (low >= 1000 && low <= 1030) return false;
  const double nearest = static_cast<double>(x);
  *value = decimal.negative ? -nearest : nearest;
  return true;
#else
  (void)decimal;
  (void)value;
  return false;
#endif
}

// The value of `decimal` when its digits (no more than 2^53, so none was
// dropped) and the power of ten (up to 10^22) are exact doubles: one
// multiplication or division rounds once, to the double nearest to the
// text. False otherwise, and for zero (the other ways keep its sign).
bool ExactValue(const DecimalText& decimal, double* value) {
  static constexpr double kPowers[] = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr long kMaxPower = sizeof(kPowers) / sizeof(kPowers[0]) - 1;
  // Doubles must be computed as doubles (SSE2, not the x87 unit's wider
  // registers), or the one rounding would be two.
  if (FLT_EVAL_METHOD != 0) return false;
  if (decimal.digits == 0 || decimal.digits > (uint64_t{1} << 53) ||
      decimal.huge_exponent || decimal.exponent > kMaxPower ||
      decimal.exponent < -kMaxPower) {
    return false;
  }
  const double digits = static_cast<double>(decimal.digits);
  const double magnitude = decimal.exponent >= 0
                               ? digits * kPowers[decimal.exponent]
                               : digits / kPowers[-decimal.exponent];
  *value = decimal.negative ? -magnitude : magnitude;
  return true;
}

// The value of a whole text of the plain form sign, digits, point, digits
// (no exponent, at most 19 digits, at least one), when the digits and the
// power of ten are exact doubles; false for anything else, which the full
// reading then takes. Most texts that people and programs write are such.
bool PlainDecimalValue(const char* text, size_t length, double* value) {
  static constexpr double kPowers[] = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (FLT_EVAL_METHOD != 0 || length > 21) return false;
  const char* p = text;
  const char* const end = text + length;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  uint64_t digits = 0;
  int count = 0;
  int scale = -1;  // digits after the point, once there is one
  for (; p < end; ++p) {
    if (*p == '.' && scale < 0) {
      scale = 0;
      continue;
    }
    if (!IsDecimalDigit(*p)) return false;
    digits = digits * 10 + static_cast<unsigned>(*p - '0');
    ++count;
    if (scale >= 0) ++scale;
  }
  if (count == 0 || count > 19 || digits == 0 || digits > (uint64_t{1} << 53)) {
    return false;
  }
  const double magnitude =
      static_cast<double>(digits) / kPowers[scale < 0 ? 0 : scale];
  *value = negative ? -magnitude : magnitude;
  return true;
}

// The value of a number text of `length` bytes (at least one) that is not
// of the plain form, as ParseNumber reads it: the exact way, the extended
// way, then from_chars.
bool FullValue(const char* text, size_t length, double* value) {
  DecimalText decimal;
  // The prefix holds number characters only; the rest is checked.
  const size_t prefix = ScanDecimal(text, length, &decimal);
  for (size_t i = prefix; i < length; ++i) {
    if (!IsNumberCharacter(text[i])) return false;
  }
  if (prefix == 0) {
    *value = 0;
    return true;
  }
  if (ExactValue(decimal, value)) return true;
  X87Mode mode;
  if (ExtendedValue(decimal, value)) return true;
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

}  // namespace

// FixedDigits writes at most a sign, 17 whole digits and a point, then a
// copy of 32 digits.
static_assert(kNumberTextCapacity >= 1 + 17 + 1 + 32, "room for FixedDigits");

size_t FormatNumber(double value, char (&text)[kNumberTextCapacity]) {
  if (value == 0) {
    if (std::signbit(value)) {
      text[0] = '-';
      text[1] = '0';
      return 2;
    }
    text[0] = '0';
    return 1;
  }
#if defined(__SIZEOF_INT128__)
  if (size_t length = FixedDigits::Format(value, text)) return length;
#endif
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
  if (PlainDecimalValue(text, length, value)) return true;
  return FullValue(text, length, value);
}

const char* ReadNumberToken(const char* text, size_t max_length,
                            double* value) {
  assert(max_length <= kMaxNumberTokenChars);
  static constexpr double kPowers[] = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // The plain form's digits and point on the way through the token; the
  // digits wrap past the 19th, and the count then sends the token to the
  // full reading.
  uint64_t digits = 0;
  int count = 0;
  const char* point = nullptr;
  for (;; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit < 10) {
      digits = digits * 10 + digit;
      ++count;
      continue;
    }
    if (*p != '.' || point != nullptr) break;
    point = p;
  }
  // A second point ends the plain form; the token goes on.
  const bool plain = *p != '.';
  while (IsDecimalDigit(*p) || *p == '.') ++p;
  const size_t length = static_cast<size_t>(p - text);
  if (length > max_length) return p;
  // The same conditions and the same one rounding as PlainDecimalValue.
  if (plain && FLT_EVAL_METHOD == 0 && count > 0 && count <= 19 &&
      digits != 0 && digits <= (uint64_t{1} << 53)) {
    const long scale = point == nullptr ? 0 : p - point - 1;
    const double magnitude = static_cast<double>(digits) / kPowers[scale];
    *value = negative ? -magnitude : magnitude;
    return p;
  }
  const bool read = FullValue(text, length, value);
  assert(read);
  static_cast<void>(read);
  return p;
}

}  // namespace qev_text
