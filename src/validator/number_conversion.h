// Conversions of double-precision numbers to 32-bit integers that are defined
// for every double, NaN and infinities included.
#ifndef QEV_VALIDATOR_NUMBER_CONVERSION_H_
#define QEV_VALIDATOR_NUMBER_CONVERSION_H_

#include <cstdint>

namespace NPOSValidatorImpl {

// True when `value` equals its truncation toward zero to a signed 32-bit
// integer: a whole number from -2147483648 to 2147483647. NaN and infinities
// are not.
bool IsInt32Value(double value);

// `value` truncated toward zero, saturated to the signed 32-bit range; NaN
// gives 0. Used to show length bounds, which may be any number.
int32_t TruncateToInt32(double value);

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_NUMBER_CONVERSION_H_
