/*
 * Builds one candidate name from its parts, without looking at the file system.
 */
#include "utils/unique_name.h"

#include <cstdio>

namespace NQEVUtilsImpl {

std::string UniqueNameCandidate(const char* prefix, uint32_t counter,
                                const char* extension) {
  // Four digits and the terminator; the mask keeps the number within them. Counter 10 gives
  // "000A".
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X",
                static_cast<unsigned>(counter & 0xFFFF));
  std::string name(prefix);
  name += digits;
  name += '.';
  name += extension;
  return name;
}

}  // namespace NQEVUtilsImpl
