// Validation in bounded work: outcomes of (type, value) pairs that several
// checks share are remembered within one call, and the messages one call
// collects are capped.
#include <gtest/gtest.h>

#include <string>

#include "validator/validator_fixture.h"

namespace {

using BoundedValidationTest = ValidatorTest;

int32_t QEV_CALL CountingCallback(QEVContainer, QEVAtom, QEVSharedBuff,
                                  void* clientData);

const char kTooManyMessages[] =
    "Validation collected more messages than its limit (1000000 messages or "
    "64 MiB of text)";

// A chain D0 .. D{n-1} whose every link names the next definition twice in
// `link` (with %s for the next name), ending in Dn, `last`.
std::string Chain(int n, const std::string& link, const std::string& last) {
  std::string schema = "<";
  for (int i = 0; i < n; ++i) {
    std::string definition = link;
    const std::string next = "D" + std::to_string(i + 1);
    for (size_t at; (at = definition.find("%s")) != std::string::npos;) {
      definition.replace(at, 2, next);
    }
    schema += " D" + std::to_string(i) + " " + definition;
  }
  return schema + " D" + std::to_string(n) + " " + last + " >";
}

// Each link reaches the next one along two paths: 2^40 paths to the end
// (2^24 for the union, whose prefixes of 40 levels would not fit a message).
TEST_F(BoundedValidationTest, ChainsOfSharedTypesAnswerInLinearWork) {
  struct Case {
    const char* what;
    std::string schema;
    const char* valid;
    const char* invalid;
  };
  const Case cases[] = {
      {"union", Chain(24, "< category union set [%s %s] >", "< category int >"),
       "5", "(s)"},
      {"intersection",
       Chain(40, "< category intersection set [%s %s] >", "< category int >"),
       "5", "(s)"},
      // A member declared by the value type and by "optional".
      {"dictionary",
       Chain(40, "< category dict valuetype %s optional < a %s > >",
             "< category int >"),
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QEVContainer validator = NewValidator(Parse(c.schema));
    std::string valid = c.valid != nullptr ? c.valid : "1";
    std::string invalid = c.invalid != nullptr ? c.invalid : "(s)";
    if (c.valid == nullptr) {
      for (int i = 0; i < 40; ++i) {
        valid = "< a " + valid + " >";
        invalid = "< a " + invalid + " >";
      }
    }
    Outcome passed = Validate(validator, Parse(valid), "D0");
    EXPECT_EQ(passed.result, 1);
    EXPECT_MESSAGES(passed);
    EXPECT_TRUE(passed.reports.empty());
    // 2^24 messages or more: past the cap, the call fails with none.
    Outcome failed = Validate(validator, Parse(invalid), "D0");
    EXPECT_EQ(failed.result, 0);
    EXPECT_MESSAGES(failed);
    EXPECT_EQ(failed.reports, std::vector<std::string>{kTooManyMessages});
  }
}

// A value that is valid is valid however many messages the alternatives
// that failed before one passed would have had: 520,000 elements whose
// first alternative fails, with and without a callback registered, one
// alternative that fails with 520,000 messages of its own, and a schema of
// 75,000 definitions (each tried against the kinds of definition before its
// own). The cap counted their messages and refused them (from 500,001
// elements and about 70,000 definitions on).
TEST_F(BoundedValidationTest, AValidValueIsNeverRejectedForTheCap) {
  std::string numbers = "[";
  for (int i = 0; i < 520000; ++i) numbers += " 1";
  numbers += " ]";
  QEVContainer value = Parse(numbers);
  struct Case {
    const char* what;
    const char* schema;
    const char* callbackType;  // null: no callback registered
  };
  const Case cases[] = {
      {"an element's first alternative fails",
       "< T < category array membertype U > "
       "U < category union set [ string real ] > >",
       nullptr},
      {"the same with a callback registered",
       "< T < category array membertype U > "
       "U < category union set [ string real ] > >",
       "Unused"},
      {"the first alternative fails with 520,000 messages",
       "< T < category union set [ Strings Reals ] > "
       "Strings < category array membertype string > "
       "Reals < category array membertype real > >",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QEVContainer validator = NewValidator(Parse(c.schema));
    int calls = 0;
    if (c.callbackType != nullptr) {
      RegisterCallback(validator, c.callbackType, CountingCallback, &calls);
    }
    Outcome outcome = Validate(validator, value, "T");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_MESSAGES(outcome);
    EXPECT_TRUE(outcome.reports.empty());
  }
  std::string schema = "<";
  for (int i = 0; i < 75000; ++i) {
    schema += " D" + std::to_string(i) + " < category real min 0 >";
  }
  schema += " >";
  Outcome checked = ValidateSchema(Parse(schema));
  EXPECT_EQ(checked.result, 1);
  EXPECT_MESSAGES(checked);
  EXPECT_TRUE(checked.reports.empty());
}

// An alternative that fails before one passes still makes its messages'
// prefixes, as far as knowing whether they fit: a message that would not
// fit behind "Trying L:" fails the validation, nested in a union or not.
TEST_F(BoundedValidationTest, FailedAlternativesStillMeetTheMessageLength) {
  // L's message names its illegal characters: with 980 of them it has 1,020
  // characters, and 1,031 behind "Trying L:"; with 970, 1,010 and 1,021.
  struct Case {
    const char* schema;
    size_t illegal;
    int32_t result;
  };
  const Case cases[] = {
      {"< T < category union set [L any] > >", 980, 0},
      {"< T < category union set [U any] > U < category union set [L any] > >",
       980, 0},
      {"< T < category union set [L any] > >", 970, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.schema) + " " + std::to_string(c.illegal));
    QEVContainer schema = Parse(c.schema);
    QEVContainer definition = Parse("< category string >");
    Put(definition, "illegalchars", NewString(std::string(c.illegal, 'x')));
    Put(schema, "L", definition);
    Outcome outcome = Validate(NewValidator(schema), Parse("x"), "T");
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_MESSAGES(outcome);
    if (c.result == 0) {
      EXPECT_EQ(outcome.reports, std::vector<std::string>{
                                     "FormatIntoPOSString overwrote buffer"});
    } else {
      EXPECT_TRUE(outcome.reports.empty());
    }
  }
}

// Remembered outcomes give every path its messages, in the order of the
// checks, as checking each path again would.
TEST_F(BoundedValidationTest, SharedOutcomesKeepEveryPathsMessages) {
  ExpectValidations({
      {"< T < category intersection set [D1 D1] > "
       "D1 < category intersection set [D2 D2] > D2 < category int > >",
       "(s)",
       {"Failed intersection type D1: Failed intersection type D2: Expected "
        "INT was of invalid type",
        "Failed intersection type D1: Failed intersection type D2: Expected "
        "INT was of invalid type",
        "Failed intersection type D1: Failed intersection type D2: Expected "
        "INT was of invalid type",
        "Failed intersection type D1: Failed intersection type D2: Expected "
        "INT was of invalid type"}},
      {"< T < category union set [A B A] > A < category int > "
       "B < category string maxlen 1 > >",
       "(xy)",
       {"Not a valid union type: Trying A: Expected INT was of invalid type",
        "Not a valid union type: Trying B: String length above maximum value "
        "1",
        "Not a valid union type: Trying A: Expected INT was of invalid type"}},
      {"< T < category dict valuetype A required < a A > optional < a A > > "
       "A < category int min 2 > >",
       "< a 1 >",
       {"a (value, type != A): Number below mininum value 2.000000",
        "a (required, type != A): Number below mininum value 2.000000",
        "a (optional, type != A): Number below mininum value 2.000000"}},
      // Keys are values made for their check: each key is checked as itself.
      {"< T < category dict keytype K valuetype any > "
       "K < category union set [S S] > S < category string maxlen 1 > >",
       "< a 1 bb 2 c 3 dd 4 >",
       {"bb (key, type != K): Not a valid union type: Trying S: String "
        "length above maximum value 1",
        "bb (key, type != K): Not a valid union type: Trying S: String "
        "length above maximum value 1",
        "dd (key, type != K): Not a valid union type: Trying S: String "
        "length above maximum value 1",
        "dd (key, type != K): Not a valid union type: Trying S: String "
        "length above maximum value 1"}},
  });
}

// A pair checked first near the top and again deep down fails the nesting
// limit where checking it again would: T needs one level below itself.
TEST_F(BoundedValidationTest, ARememberedOutcomeStillMeetsTheNestingLimit) {
  for (int links : {998, 999}) {
    SCOPED_TRACE(links);
    std::string schema =
        "< I < category intersection set [T C1] > "
        "T < category array membertype int >";
    for (int i = 1; i < links; ++i) {
      schema += " C" + std::to_string(i) + " < category union set [C" +
                std::to_string(i + 1) + "] >";
    }
    schema += " C" + std::to_string(links) + " < category union set [T] > >";
    Outcome outcome = Validate(NewValidator(Parse(schema)), Parse("[1]"), "I");
    EXPECT_MESSAGES(outcome);
    if (links == 998) {
      EXPECT_EQ(outcome.result, 1);
      EXPECT_TRUE(outcome.reports.empty());
    } else {
      EXPECT_EQ(outcome.result, 0);
      EXPECT_EQ(outcome.reports,
                std::vector<std::string>{
                    "Validation nested deeper than the nesting limit"});
    }
  }
}

int32_t QEV_CALL CountingCallback(QEVContainer, QEVAtom, QEVSharedBuff,
                                  void* clientData) {
  ++*static_cast<int*>(clientData);
  return 1;
}

// A callback runs wherever its type is checked, shared or not.
TEST_F(BoundedValidationTest, CallbacksRunOnEveryPath) {
  QEVContainer validator = NewValidator(
      Parse("< T < category intersection set [L L] > "
            "L < category array membertype E > E < category int > >"));
  int calls = 0;
  RegisterCallback(validator, "E", CountingCallback, &calls);
  Outcome outcome = Validate(validator, Parse("[1 2 3]"), "T");
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(calls, 6);
  calls = 0;
  QEVContainer shared = NewValidator(
      Parse("< U < category intersection set [T T] > "
            "T < category int > >"));
  RegisterCallback(shared, "T", CountingCallback, &calls);
  outcome = Validate(shared, Parse("7"), "U");
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(calls, 2);
}

}  // namespace
