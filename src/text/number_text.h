// Decimal text of numbers in the TypeA 1.0 format, independent of the process
// locale: 32 significant digits in the shortest of fixed or exponent form,
// and the number texts that the reader accepts.
#ifndef QEV_TEXT_NUMBER_TEXT_H_
#define QEV_TEXT_NUMBER_TEXT_H_

#include <cstddef>

namespace qev_text {

// Room for the text of any finite double with 32 significant digits.
constexpr size_t kNumberTextCapacity = 64;

// Writes the text of a finite `value` into `text` (not zero-terminated) and
// returns its length.
size_t FormatNumber(double value, char (&text)[kNumberTextCapacity]);

// Reads a number text of `length` bytes, all from "+-0123456789.Ee": its
// value is that of its longest prefix of the form sign, digits, fraction,
// exponent (each part optional, at least one digit), and 0 when it has no
// such prefix; the rest of the text is ignored ("1-2" reads as 1). False for
// an empty text, a character outside that set, or a value too large for a
// double; a value too close to zero reads as zero.
bool ParseNumber(const char* text, size_t length, double* value);

// The longest number token that ReadNumberToken reads the value of: its
// digits cannot exceed a double.
constexpr size_t kMaxNumberTokenChars = 300;

// Scans the number token at `text`, its first byte from "+-.0123456789"
// and then every digit and point, up to the first other byte (a zero ends
// a text at the latest), and answers the token's end. When the token has
// at most `max_length` bytes (no more than kMaxNumberTokenChars), its value
// as ParseNumber reads the token goes into `*value`, in the same pass where
// the token is of the plain form sign, digits, point, digits.
const char* ReadNumberToken(const char* text, size_t max_length,
                            double* value);

}  // namespace qev_text

#endif  // QEV_TEXT_NUMBER_TEXT_H_
