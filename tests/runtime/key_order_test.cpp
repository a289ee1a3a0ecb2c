// The order of the keys of dictionaries and registries.
#include "runtime/red_black_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int Sign(int order) { return (order > 0) - (order < 0); }

// Keys order as strcmp orders them, byte values unsigned, whether they
// differ in the first byte or later, and equal texts at two addresses are
// equal.
TEST(KeyOrderTest, KeysOrderAsTheirBytes) {
  const char* kKeys[] = {"",     "a",  "ab", "abc", "abd", "b",  "B",
                         "\x7f", "\x80", "\xff", "a\x80", "a\x7f", "id", "name"};
  for (const char* a : kKeys) {
    for (const char* b : kKeys) {
      const std::string copy(b);  // the same text at another address
      EXPECT_EQ(Sign(QEV_T_MT::CompareKeys(a, copy.c_str())),
                Sign(std::strcmp(a, b)))
          << '"' << a << "\" against \"" << b << '"';
    }
    EXPECT_EQ(QEV_T_MT::CompareKeys(a, a), 0);
  }
}

}  // namespace
