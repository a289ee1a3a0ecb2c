// Arrays, dictionaries, unions and intersections, with the prefixes of their
// nested messages.
#include <gtest/gtest.h>

#include "validator/validator_fixture.h"

namespace {

using CompoundChecksTest = ValidatorTest;

// A failed length bound does not stop the element checks: [x] with minlen 5 gives both messages. A
// list of member types with another length than the array does stop them, so [1 2 3] against [int
// string] gives one message and no complaint about the 2. A minlen of 2.7 is shown as 2, and the
// maximum message shows no number. A member type that is neither a string nor a list, such as 5,
// is ignored.
TEST_F(CompoundChecksTest, ArraysCheckLengthsAndElements) {
  ExpectValidations({
      {"< T < category array > >", "[1 (a) <>]", {}},
      {"< T < category array > >", "<>", {"Array object expected"}},
      {"< T < category array membertype int > >",
       "[1 a 2.5]",
       {"[1]: Expected INT was of invalid type",
        "[2]: INT was not a whole number"}},
      {"< T < category array maxlen 10 > >",
       "[1 2 3 4 5 6 7 8 9 10 11 12]",
       {"Array length above maximum value"}},
      {"< T < category array minlen 2.7 maxlen 0 > >",
       "[1]",
       {"Array length below mininum value 2",
        "Array length above maximum value"}},
      {"< T < category array minlen 1 membertype string > >",
       "[]",
       {"Array length below mininum value 1"}},
      {"< T < category array membertype [int string] > >",
       "[1 2 3]",
       {"Heterogenous array object size did not match type array size"}},
      {"< T < category array membertype [int string] > >",
       "[1.5 2]",
       {"[0]: INT was not a whole number",
        "[1]: Expected STRING was of invalid type"}},
      {"< T < category array membertype [int string] > >", "[1 (x)]", {}},
      {"< T < category array minlen 5 membertype [int] > >",
       "[x]",
       {"Array length below mininum value 5",
        "[0]: Expected INT was of invalid type"}},
      {"< T < category array membertype 5 > >", "[x]", {}},
  });
}

// Setting index 2 of a one-element array leaves a gap at index 1. The gap counts as an element:
// "any" accepts it, and "int" rejects it with the ordinary message.
TEST_F(CompoundChecksTest, EmptyArraySlotsAreValuesOfNoKind) {
  auto setAt = Published<POSArraySetAtProc>(POS_ARRAY_INTERFACE, "SetAt",
                                            "POSArraySetAtProc");
  QEVContainer array = Parse("[1]");
  setAt(array, 2, Parse("3"));  // slot 1 stays empty
  QEVContainer validator = NewValidator(
      Parse("< A < category array membertype any > I < category array "
            "membertype int > >"));
  EXPECT_EQ(Validate(validator, array, "A").result, 1);
  Outcome outcome = Validate(validator, array, "I");
  EXPECT_MESSAGES(outcome, "[1]: Expected INT was of invalid type");
  // The empty slot is an invalid value and not a failure that ends the validation, so nothing is
  // reported.
  EXPECT_TRUE(outcome.reports.empty());
}

// The messages follow the members of the value, and for one member the order is required,
// optional, key or value, then unknown. A member that neither list names is unknown unless there
// is a key type. So with only "valuetype int", b (x) gets two messages, while with a key type c
// gets just the one about its key.
TEST_F(CompoundChecksTest, DictionariesCheckTheirMembers) {
  ExpectValidations({
      {"< T < category dict > >", "[]", {"Dict object expected"}},
      {"< T < category dict > >", "<>", {}},
      // Missing required members stop the check before any member.
      {"< T < category dict required < a int b int c int > > >",
       "< b (x) z 1 >",
       {"Missing required member a", "Missing required member c"}},
      {"< T < category dict required < a int > optional < b string > > >",
       "< a 1 >",
       {}},
      {"< T < category dict required < a int > optional < b string > > >",
       "< a 1.5 b 2 c 3 >",
       {"a (required, type != int): INT was not a whole number",
        "b (optional, type != string): Expected STRING was of invalid type",
        "Unknown member c"}},
      // "valuetype" alone declares no member.
      {"< T < category dict valuetype int > >",
       "< a 1 b (x) >",
       {"Unknown member a",
        "b (value, type != int): Expected INT was of invalid type",
        "Unknown member b"}},
      // Member names are checked as strings.
      {"< T < category dict keytype int > >",
       "< a 1 b 2 >",
       {"a (key, type != int): Expected INT was of invalid type",
        "b (key, type != int): Expected INT was of invalid type"}},
      {"< T < category dict keytype K valuetype int > K < category string "
       "minlen 2 > >",
       "< ab 1 c 2 >",
       {"c (key, type != K): String length below mininum value 2"}},
      // A member in both lists is checked against both types.
      {"< T < category dict required < a int > optional < a string > > >",
       "< a 1 >",
       {"a (optional, type != string): Expected STRING was of invalid type"}},
      // A required member whose type is not a string must be present but
      // is not declared by it.
      {"< T < category dict required < a 5 > > >",
       "<>",
       {"Missing required member a"}},
      {"< T < category dict required < a 5 > > >",
       "< a 1 >",
       {"Unknown member a"}},
  });
}

TEST_F(CompoundChecksTest, UnionsNeedOneAlternativeAndIntersectionsAll) {
  ExpectValidations({
      {"< T < category union set [int real] > >",
       "(s)",
       {"Not a valid union type: Trying int: Expected INT was of invalid type",
        "Not a valid union type: Trying real: Expected REAL was of invalid "
        "type"}},
      // The messages of the failed first attempt are dropped.
      {"< T < category union set [int real] > >", "2.5", {}},
      {"< T < category intersection set [int real] > >", "2", {}},
      {"< T < category intersection set [int U] > U < category int max 1 > >",
       "(s)",
       {"Failed intersection type int: Expected INT was of invalid type",
        "Failed intersection type U: Expected INT was of invalid type"}},
      {"< T < category intersection set [] > >", "(s)", {}},
      {"< T < category intersection > >", "[]", {}},
  });
  // A union without alternatives is invalid but has no message: the error
  // procedure is not called.
  for (const char* schema :
       {"< T < category union > >", "< T < category union set [] > >",
        "< T < category union set (int) > >"}) {
    SCOPED_TRACE(schema);
    // The third schema gives `set` as a plain string. The value 1 would pass as an int, so the
    // failure shows that a string is not taken as a list of one type.
    Outcome outcome = Check(schema, "T", "1");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_MESSAGES(outcome);
    EXPECT_TRUE(outcome.reports.empty());
  }
}

// Each level puts its prefix in front of what the level below returned. The innermost text is the
// int failure, then come "[2]: " from the array, the member name with its type A, and at the front
// the union attempt D. Elements 0 and 1 pass and add nothing.
TEST_F(CompoundChecksTest, NestedPrefixesComeOutermostFirst) {
  ExpectValidations({
      {"< T < category union set [D] > D < category dict required < list A > "
       "> A < category array membertype int > >",
       "< list [1 2 x] >",
       {"Not a valid union type: Trying D: list (required, type != A): [2]: "
        "Expected INT was of invalid type"}},
  });
}

// Both members fail and both are reported, as one bad member does not stop the others. -1 is a
// whole number, so age gets past the kind check and fails only at the minimum. The named type Age
// appears in the prefix, not its category int.
TEST_F(CompoundChecksTest, TheWorkedExampleReadsWordForWord) {
  Outcome outcome = Check(
      "< Person < category dict required < age Age name string > > Age < "
      "category int min 0 > >",
      "Person", "< age -1 name 5 >");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_MESSAGES(
      outcome,
      "age (required, type != Age): Number below mininum value 0.000000",
      "name (required, type != string): Expected STRING was of invalid type");
  EXPECT_TRUE(outcome.reports.empty());
}

// The values are chosen so that the check gets as far as the bad entry: (x) fails int before the 5
// is met, and element 0 passes as an int before element 1 needs a type. This differs from a single
// member type of 5, which is ignored, and from a required member of type 5, which is only left
// undeclared.
TEST_F(CompoundChecksTest, TypeListsMustHoldStrings) {
  struct Case {
    const char* schema;
    const char* value;
  };
  const Case kCases[] = {
      {"< T < category union set [int 5] > >", "(x)"},
      {"< T < category intersection set [int [real]] > >", "(x)"},
      {"< T < category array membertype [int 5] > >", "[1 2]"},
      {"< T < category string oneof [a 5] > >", "(x)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.schema);
    Outcome outcome = Check(c.schema, "T", c.value);
    EXPECT_EQ(outcome.result, 0);
    // In the first two cases the value has already failed int when the bad entry is met. That
    // message is dropped, because ending the validation discards what was collected.
    EXPECT_MESSAGES(outcome);
    EXPECT_EQ(outcome.reports,
              std::vector<std::string>{
                  "downcast from CPOSObject to CPOSString failed"});
  }
}

// Nested checks keep a list of their own only once one fails: failures
// between passing siblings keep their places, and a failure that leaves no
// message (a union without alternatives) still counts.
TEST_F(CompoundChecksTest, NestedFailuresKeepTheirPlaceAmongPassingSiblings) {
  ExpectValidations({
      {"< T < category array membertype int > >",
       "[1 x 2 3 y 4]",
       {"[1]: Expected INT was of invalid type",
        "[4]: Expected INT was of invalid type"}},
      {"< T < category dict optional < a int b int c int d int > > >",
       "< a 1 b x c 2 d y >",
       {"b (optional, type != int): Expected INT was of invalid type",
        "d (optional, type != int): Expected INT was of invalid type"}},
      {"< T < category intersection set [real int real U] > U < category "
       "real max 1 > >",
       "2.5",
       {"Failed intersection type int: INT was not a whole number",
        "Failed intersection type U: Number above maximum value 1.000000"}},
      // The second attempt fails after the first passed for an earlier
      // element.
      {"< T < category array membertype U > U < category union set [int "
       "string] > >",
       "[1 (a) 2.5 3]",
       {"[2]: Not a valid union type: Trying int: INT was not a whole number",
        "[2]: Not a valid union type: Trying string: Expected STRING was of "
        "invalid type"}},
      // Deep unions whose failed attempts are empty lists.
      {"< T < category union set [E int] > E < category union > >",
       "(s)",
       {"Not a valid union type: Trying int: Expected INT was of invalid "
        "type"}},
      {"< T < category union set [V E W] > V < category union set [E] > W < "
       "category array membertype E > E < category union > >",
       "(s)",
       {"Not a valid union type: Trying W: Array object expected"}},
      {"< T < category dict valuetype E optional < a int > > E < category "
       "union set [] > >",
       "< a 1 b 2 >",
       {"Unknown member b"}},
  });
  // Failures without a message: invalid, and the error procedure is not
  // called for them.
  struct Case {
    const char* value;
    // An empty list does not mean a valid value here, as each case expects the result 0.
    std::vector<std::string> messages;
  };
  // For [1 2] the length is fine and both elements fail E without a message, so W fails and leaves
  // nothing to show. For [] there are no elements, but the length 0 is below 1, which gives W a
  // message of its own.
  const Case kCases[] = {
      {"[1 2]", {}},
      {"[]",
       {"Not a valid union type: Trying W: Array length below mininum value "
        "1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    Outcome outcome = Check(
        "< T < category union set [V E W] > V < category union set [E] "
        "> W < category array membertype E minlen 1 > E < category "
        "union > >",
        "T", c.value);
    // The result has to be checked apart from the messages. Code that took an empty message list
    // for success would accept [1 2].
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.messages, c.messages);
    EXPECT_TRUE(outcome.reports.empty());
  }
}

// The prefix of a failed nested check is made, and must fit a message, even
// when the failure left no message to put it on.
TEST_F(CompoundChecksTest, APrefixTooLongFailsEvenWithoutNestedMessages) {
  // With type E the prefix adds " (value, type != E): ", which is 21 characters, so 1010 + 21 =
  // 1031. That is over the 1,023 that fit a message before any nested text is added.
  const std::string longName(1010, 'k');
  for (const char* schema :
       {"< T < category dict valuetype E > E < category union > >",
        "< T < category dict valuetype int > >"}) {
    SCOPED_TRACE(schema);
    QEVContainer validator = NewValidator(Parse(schema));
    QEVContainer value = Parse("<>");
    // With E the value fails without a message, and with int it fails with one. Both must end in
    // the same report, so the prefix cannot be made only when there is a message to carry it.
    Put(value, longName, Parse("(x)"));
    Outcome outcome = Validate(validator, value, "T");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_MESSAGES(outcome);
    EXPECT_EQ(outcome.reports,
              std::vector<std::string>{"FormatIntoPOSString overwrote buffer"});
  }
  // A union's attempt prefix too.
  const std::string longType(1020, 't');
  QEVContainer schema = Parse("< T < category union > >");
  auto append = Published<POSArrayAppendProc>(POS_ARRAY_INTERFACE, "Append",
                                              "POSArrayAppendProc");
  QEVContainer set = Parse("[]");
  append(set, NewString(longType));
  QEVContainer definition = Parse("< category union >");
  // The set is filled through the array interface so that it holds the long name. The definition
  // then replaces the T that was parsed with the schema.
  Put(definition, "set", set);
  Put(schema, "T", definition);
  // Gives the long name a definition that fails without a message. If it had none, the text saying
  // so would be too long as well, 41 + 1020 = 1061, and the same report would appear without the
  // union prefix being tested.
  Put(schema, longType, Parse("< category union >"));
  Outcome outcome = Validate(NewValidator(schema), Parse("1"), "T");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.reports,
            std::vector<std::string>{"FormatIntoPOSString overwrote buffer"});
}

}  // namespace
