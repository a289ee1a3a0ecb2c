// The "oneof" keyword of strings and binary data: a value passes when it
// equals an element, compared in the list's order up to the first equal
// one, and a long list costs no more per value than a short one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/lookup_interposer.h"
#include "validator/validator_fixture.h"

namespace {

using OneOfTest = ValidatorTest;

const char kNotOneOf[] = "String is not one of the enumerated values";
const char kDowncast[] = "downcast from CPOSObject to CPOSString failed";

// What comparing in order answers: elements after an equal one are never
// read, so a number there does not fail; one met before it, or with no
// equal element, fails the validation.
TEST_F(OneOfTest, AnswersAsComparingInOrder) {
  struct Case {
    const char* list;
    const char* value;
    int32_t result;
    std::vector<std::string> messages;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"[red green blue]", "blue", 1, {}, {}},
      {"[red green blue]", "red", 1, {}, {}},
      {"[red green blue]", "BLUE", 0, {kNotOneOf}, {}},
      {"[red green blue]", "gree", 0, {kNotOneOf}, {}},
      {"[red green blue]", "(red )", 0, {kNotOneOf}, {}},
      {"[red red]", "red", 1, {}, {}},
      {"[]", "red", 0, {kNotOneOf}, {}},
      {"[red 5 green]", "red", 1, {}, {}},
      {"[red 5 green]", "green", 0, {}, {kDowncast}},
      {"[red 5 green]", "blue", 0, {}, {kDowncast}},
      {"[[red] red]", "red", 0, {}, {kDowncast}},
      {"[red green [blue]]", "green", 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.value);
    Outcome outcome = Check(
        (std::string("< T < category string oneof ") + c.list + " > >").c_str(),
        "T", c.value);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.messages, c.messages);
    EXPECT_EQ(outcome.reports, c.reports);
  }
  // Binary data compares its type name.
  QEVContainer validator =
      NewValidator(Parse("< T < category bindata oneof [png blob 7] > "
                         "U < category bindata oneof [png 7] > >"));
  EXPECT_EQ(Validate(validator, NewBinData("blob", 3), "T").result, 1);
  Outcome other = Validate(validator, NewBinData("gif", 3), "T");
  EXPECT_EQ(other.reports, std::vector<std::string>{kDowncast});
  Outcome png = Validate(validator, NewBinData("png", 3), "U");
  EXPECT_EQ(png.result, 1);
}

// A list of many strings and many values, some of them listed: each
// unlisted value gets its message behind its index, in order.
TEST_F(OneOfTest, LongListsGiveTheSameMessages) {
  std::string list = "[";
  for (int i = 0; i < 5000; ++i) list += " e" + std::to_string(i);
  list += " ]";
  QEVContainer validator = NewValidator(Parse(
      "< A < category array membertype S > S < category string oneof " + list +
      " > >"));
  Outcome outcome =
      Validate(validator, Parse("[ e4999 x e0 e2500 e5000 E1 e4999 ]"), "A");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_MESSAGES(outcome, std::string("[1]: ") + kNotOneOf,
                  std::string("[4]: ") + kNotOneOf,
                  std::string("[5]: ") + kNotOneOf);
  EXPECT_TRUE(outcome.reports.empty());
}

// 20,000 values that each equal the last of 20,000 listed strings take
// about as long as 20,000 that equal the first: a value's check does not
// walk the list (walking it took 11.5 s here, 20,000 times the other).
TEST_F(OneOfTest, AValueListedLastCostsAsMuchAsOneListedFirst) {
  constexpr int kCount = 20000;
  std::string list = "[";
  for (int i = 0; i < kCount; ++i) list += " e" + std::to_string(i);
  list += " ]";
  std::string first = "[";
  std::string last = "[";
  for (int i = 0; i < kCount; ++i) {
    first += " e0";
    last += " e" + std::to_string(kCount - 1);
  }
  first += " ]";
  last += " ]";
  QEVContainer validator = NewValidator(Parse(
      "< A < category array membertype S > S < category string oneof " + list +
      " > >"));
  // The fastest of three validations, in seconds.
  auto fastest = [&](QEVContainer value) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(Validate(validator, value, "A").result, 1);
      const std::chrono::duration<double> took =
          std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    return best;
  };
  const double listedFirst = fastest(Parse(first));
  const double listedLast = fastest(Parse(last));
  EXPECT_LT(listedLast, 4 * listedFirst + 0.005)
      << listedLast << " s against " << listedFirst << " s";
}

void QEV_CALL IgnoreMessage(const char*) {}

int g_getAtCalls = 0;
POSArrayGetAtProc g_realGetAt = nullptr;

QEVContainer QEV_CALL CountingGetAt(QEVContainer array, uint32_t index) {
  ++g_getAtCalls;
  return g_realGetAt(array, index);
}

// A host that replaces the array's GetAt has it called for each element
// compared, in order up to the first equal one, as a client would call it.
TEST_F(OneOfTest, AReplacedGetAtIsCalledForEveryElementCompared) {
  QEVUtilsTerminate();
  {
    LookupInterposer interposer(broker().lookup());
    interposer.Replace(POS_ARRAY_INTERFACE, "GetAt", CountingGetAt);
    ASSERT_EQ(QEVUtilsInitialize(LookupInterposer::lookup()), 1);
    // The module's own, registered now.
    g_realGetAt = interposer.Real<POSArrayGetAtProc>(
        POS_ARRAY_INTERFACE, "GetAt", "POSArrayGetAtProc");
    {
      auto parse = Published<POSObjectCreateFromTextProc>(
          POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
      const qevhost::ContainerRef schema(
          parse("< T < category string oneof [a b c d e] > >", nullptr));
      const qevhost::ContainerRef validator(
          structValidators_.NewPOSStructValidator(schema.get()));
      const struct {
        const char* value;
        int32_t result;
        int getAtCalls;
      } cases[] = {{"a", 1, 1}, {"c", 1, 3}, {"e", 1, 5}, {"z", 0, 5}};
      for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const qevhost::ContainerRef value(parse(c.value, nullptr));
        qevhost::Atom type("T");
        g_getAtCalls = 0;
        EXPECT_EQ(validators_.Validate(validator.get(), value.get(), type.get(),
                                       IgnoreMessage),
                  c.result);
        EXPECT_EQ(g_getAtCalls, c.getAtCalls);
      }
    }
    QEVUtilsTerminate();
  }
  ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
}

}  // namespace
