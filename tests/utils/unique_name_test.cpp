/*
 * Checks how a unique file name is composed from prefix, counter and extension.
 */
#include "utils/unique_name.h"

#include <gtest/gtest.h>

namespace NQEVUtilsImpl {
namespace {

// Small counters are padded (10 gives 000A), 0xFFFF still fits four digits, and the point stays
// when the extension is empty.
TEST(UniqueNameCandidate, FourUpperCaseHexDigitsAndAPoint) {
  struct Case {
    const char* prefix;
    uint32_t counter;
    const char* extension;
    const char* name;
  } const cases[] = {
      {"tf", 0, "dat", "tf0000.dat"},
      {"tf", 1, "dat", "tf0001.dat"},
      {"tf", 10, "dat", "tf000A.dat"},
      {"tf", 0xBEEF, "x", "tfBEEF.x"},
      {"tf", 0xFFFF, "dat", "tfFFFF.dat"},
      {"tf", 0, "", "tf0000."},
      {"", 0x12, "", "0012."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UniqueNameCandidate(c.prefix, c.counter, c.extension), c.name);
  }
}

}  // namespace
}  // namespace NQEVUtilsImpl
