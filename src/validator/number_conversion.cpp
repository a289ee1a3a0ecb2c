#include "validator/number_conversion.h"

#include <cmath>
#include <limits>

namespace NPOSValidatorImpl {

namespace {

constexpr double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<int32_t>::max();

}  // namespace

bool IsInt32Value(double value) {
  // The range test comes first: it is false for NaN and infinities, and it
  // keeps the conversion below defined.
  if (!(value >= kInt32Min && value <= kInt32Max)) return false;
  return static_cast<double>(static_cast<int32_t>(value)) == value;
}

int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= kInt32Min) return std::numeric_limits<int32_t>::min();
  if (value >= kInt32Max) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace NPOSValidatorImpl
