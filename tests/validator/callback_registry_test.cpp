// The callback registry against a reference model: every name filed is found
// with its latest entry, whatever the order of registration.
#include "validator/callback_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "support/module_test.h"

namespace NPOSValidatorImpl {
namespace {

using CallbackRegistryTest = ModuleTest;

// Packs a number into a pointer as a tag that is compared but not followed.
void* Data(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

TEST_F(CallbackRegistryTest, FindsTheLatestEntryOfEveryName) {
  struct Order {
    const char* name;
    std::string (*key)(int i, std::mt19937& random);
  };
  const Order kOrders[] = {
      {"ascending", [](int i, std::mt19937&) { return std::to_string(i); }},
      {"random with repeats",
       [](int, std::mt19937& random) {
         // 2000 registrations draw from 700 possible keys, so many must replace an earlier entry.
         return std::to_string(random() % 700);
       }},
      {"byte order",
       [](int i, std::mt19937&) {
         // The first byte runs from 1 to 255, since a zero would end the C string. The quotient
         // keeps keys apart: 1 gives byte 2 and "0", 256 gives byte 2 and "1".
         return std::string(1, static_cast<char>(1 + i % 255)) +
                std::to_string(i / 255);
       }},
  };
  for (const Order& order : kOrders) {
    SCOPED_TRACE(order.name);
    std::mt19937 random(7);
    std::map<std::string, void*> model;
    // Counted outside the inner scope, at whose end the registry is destroyed, so that the count
    // afterwards must match.
    const int64_t atomsBefore = broker().live().atoms;
    {
      CallbackRegistry registry;
      for (int i = 1; i <= 2000; ++i) {
        std::string key = order.key(i, random);
        registry.Register(QEV_T_MT::CQEVStringAtom(key.c_str()),
                          CallbackEntry{nullptr, Data(i)});
        model[key] = Data(i);
      }
      for (const auto& [key, data] : model) {
        const CallbackEntry* entry = registry.Find(key.c_str());
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->clientData, data) << key;
      }
      // None of the three orders makes an empty key or a lone "x", so neither may be found.
      EXPECT_EQ(registry.Find(""), nullptr);
      EXPECT_EQ(registry.Find("x"), nullptr);
    }
    // The registry gave back every key atom it held.
    EXPECT_EQ(broker().live().atoms, atomsBefore);
  }
}

}  // namespace
}  // namespace NPOSValidatorImpl
