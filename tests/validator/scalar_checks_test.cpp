// Built-in types, the scalar categories, type-name resolution and the
// failures that end a validation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "validator/validator_fixture.h"

namespace {

class ScalarChecksTest : public ValidatorTest {
 protected:
  // A value from its text, or one of the kinds without a text form.
  QEVContainer Value(const std::string& text) {
    // The two markers begin with '@' and let tables of plain strings ask for values that the
    // parser has no text for. They are compared as a whole, and any other text goes to the parser.
    // The binary value is 3 bytes with the type name blob, which the cases on lengths and on
    // "oneof" depend on.
    if (text == "@bindata") return NewBinData("blob", 3);
    if (text == "@rawptr") return NewRawPointer();
    return Parse(text);
  }
};

// The schema gives several built-in names a category that contradicts them, such as int as a
// string. If an entry were used, 3 checked as "int" would fail with a STRING message.
TEST_F(ScalarChecksTest, BuiltinTypesWinOverSchemaEntriesOfTheSameName) {
  struct Case {
    const char* type;
    const char* value;
    const char* message;  // null: valid
  };
  // An int must be whole and lie within the signed 32-bit range, both ends included. 2147483648 is
  // one too many and gets the same message as 3.5. Boolean strings are matched with their case, so
  // TRUE fails. Plain and Unicode strings do not stand in for each other. Both object reference
  // types accept a raw pointer and share the name OBJREF in their message.
  const Case kCases[] = {
      {"any", "[1 <a (b)>]", nullptr},
      {"any", "<a [1]>", nullptr},
      {"bool", "0", nullptr},
      {"bool", "1", nullptr},
      {"bool", "true", nullptr},
      {"bool", "false", nullptr},
      {"bool", "2", "BOOL was a number unequal to zero or one"},
      {"bool", "TRUE", "BOOL was not a valid string (true/false)"},
      {"bool", "[]", "Expected BOOL was of invalid type"},
      {"int", "3", nullptr},
      {"int", "-2147483648", nullptr},
      {"int", "2147483647", nullptr},
      {"int", "3.5", "INT was not a whole number"},
      {"int", "2147483648", "INT was not a whole number"},
      {"int", "-2147483649", "INT was not a whole number"},
      {"int", "99999999999999999999999999", "INT was not a whole number"},
      {"int", "(3)", "Expected INT was of invalid type"},
      {"real", "-0.25", nullptr},
      {"real", "(x)", "Expected REAL was of invalid type"},
      {"string", "(x y)", nullptr},
      {"string", "`0041`", "Expected STRING was of invalid type"},
      {"unicodestring", "`0041`", nullptr},
      {"unicodestring", "(A)", "Expected UNICODESTRING was of invalid type"},
      {"bindata", "@bindata", nullptr},
      {"bindata", "(x)", "Expected BINDATA was of invalid type"},
      {"rawptr", "@rawptr", nullptr},
      {"rawptr", "1", "Expected RAWPTR was of invalid type"},
      {"qevobjref", "@rawptr", nullptr},
      {"qevobjref", "(x)", "Expected OBJREF was of invalid type"},
      {"vxbaseobjref", "@rawptr", nullptr},
      {"vxbaseobjref", "<>", "Expected OBJREF was of invalid type"},
  };
  // Entries named like built-in types, which must never be consulted.
  QEVContainer validator = NewValidator(
      Parse("< any < category int > bool < category int > int < category "
            "string > real < category string > string < category int > >"));
  // One validator serves all the cases, so a validation must not leave anything behind that
  // changes the next one.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    Outcome outcome = Validate(validator, Value(c.value), c.type);
    EXPECT_EQ(outcome.result, c.message == nullptr ? 1 : 0);
    if (c.message == nullptr) {
      EXPECT_MESSAGES(outcome);
    } else {
      EXPECT_MESSAGES(outcome, c.message);
    }
    EXPECT_TRUE(outcome.reports.empty());
  }
}

// One scalar definition of type T against one value, with every message in
// order.
struct DefinitionCase {
  // Only the inside of the definition. The test puts the angle brackets and the name T around it.
  const char* definition;
  // Goes through Value, so the '@' markers work here too.
  const char* value;
  // An empty list means that the value is valid, and the expected result is worked out from that.
  std::vector<std::string> messages;
};

// The kind of the value is checked first, and a mismatch gives that one message and skips the
// keywords. After that, one failed keyword does not stop the next: "abc" against minlen 5,
// illegalchars b and oneof [x y] gives three messages. A keyword with a value of the wrong kind is
// ignored, as with min (5) or oneof abc.
TEST_F(ScalarChecksTest, KeywordTestsRunInOrderAndShowTheirBounds) {
  // Lengths are compared with the bound as written, and only the shown number is cut. "abc" has
  // length 3 and fails minlen 3.5, yet the message says 3. In the same way it fails maxlen 2.9,
  // which is shown as 2. A bound too large for 32 bits is shown as 2147483647. For max 5 and
  // maxexcl 5 the value 10 breaks both and gets both messages, inclusive first.
  const DefinitionCase kCases[] = {
      // Numbers: bounds inclusive and exclusive, shown with six decimals.
      {"category real min 5", "5", {}},
      {"category real minexcl 5",
       "5",
       {"Number below mininum value 5.000000 (exclusive)"}},
      {"category real max 5 maxexcl 5",
       "10",
       {"Number above maximum value 5.000000",
        "Number above maximum value 5.000000 (exclusive)"}},
      {"category real min 1 max 3 minexcl 0 maxexcl 4", "2", {}},
      {"category real min -0.5",
       "-1",
       {"Number below mininum value -0.500000"}},
      {"category int min 0", "-1", {"Number below mininum value 0.000000"}},
      {"category int min 0", "0.5", {"INT was not a whole number"}},
      {"category int max 1", "(x)", {"Expected INT was of invalid type"}},
      {"category real min (5)", "1", {}},
      // Strings: byte lengths, bounds shown truncated toward zero.
      {"category string minlen 4",
       "abc",
       {"String length below mininum value 4"}},
      {"category string minlen 3.5",
       "abc",
       {"String length below mininum value 3"}},
      {"category string maxlen 2.9",
       "abc",
       {"String length above maximum value 2"}},
      {"category string minlen 3 maxlen 3", "abc", {}},
      {"category string minlen "
       "99999999999999999999999999999999999999999999999999",
       "abc",
       {"String length below mininum value 2147483647"}},
      {"category string illegalchars ()", "abc", {}},
      {"category string illegalchars (xyc)",
       "abc",
       {"String contains illegal characters in 'xyc'"}},
      {"category string oneof []",
       "abc",
       {"String is not one of the enumerated values"}},
      {"category string oneof [x abc]", "abc", {}},
      {"category string oneof abc", "x", {}},
      {"category string minlen 5 illegalchars b oneof [x y]",
       "abc",
       {"String length below mininum value 5",
        "String contains illegal characters in 'b'",
        "String is not one of the enumerated values"}},
      {"category string minlen 5",
       "5",
       {"Expected STRING was of invalid type"}},
      // Unicode strings count 16-bit units.
      {"category unicodestring minlen 3",
       "`00410042`",
       {"Unicode String length below mininum value 3"}},
      {"category unicodestring maxlen 1.5",
       "`00410042`",
       {"Unicode String length above maximum value 1"}},
      {"category unicodestring minlen 0 maxlen 0", "``", {}},
      {"category unicodestring minlen 9",
       "(ab)",
       {"Expected UNICODESTRING was of invalid type"}},
      // Binary data: byte lengths with the string messages, and the type
      // name against "oneof". The value is 3 bytes of type blob.
      {"category bindata minlen 4 maxlen 2",
       "@bindata",
       {"String length below mininum value 4",
        "String length above maximum value 2"}},
      {"category bindata oneof [png blob]", "@bindata", {}},
      {"category bindata maxlen 3 oneof [png]",
       "@bindata",
       {"TypeName is not one of the enumerated values"}},
      {"category bindata minlen 9",
       "(x)",
       {"Expected BINDATA was of invalid type"}},
      // Raw pointers: only the kind is checked.
      {"category rawptr", "@rawptr", {}},
      {"category rawptr", "1", {"Expected RAWPTR was of invalid type"}},
      {"category qevobjref", "@rawptr", {}},
      {"category vxbaseobjref", "(x)", {"Expected OBJREF was of invalid type"}},
  };
  for (const DefinitionCase& c : kCases) {
    SCOPED_TRACE(std::string(c.definition) + " / " + c.value);
    QEVContainer validator =
        NewValidator(Parse("< T < " + std::string(c.definition) + " > >"));
    Outcome outcome = Validate(validator, Value(c.value), "T");
    // Every case that fails in this table leaves a message, so the result can be read off the
    // list. Failures without a message have to be tested elsewhere.
    EXPECT_EQ(outcome.result, c.messages.empty() ? 1 : 0);
    EXPECT_EQ(outcome.messages, c.messages);
    EXPECT_TRUE(outcome.reports.empty());
  }
}

// Comparisons such as less-than and greater-than are false when one side is NaN. A bound check
// therefore has to ask whether the value is outside. Asking whether it is inside, and failing
// otherwise, would reject these values.
TEST_F(ScalarChecksTest, NaNBoundsAndValuesNeverFail) {
  auto newNumber = broker().Find<POSNumberNewPOSNumberProc>(
      POS_NUMBER_INTERFACE, "NewPOSNumber", "POSNumberNewPOSNumberProc");
  // Made through the number interface, since the test needs exactly this floating-point value and
  // not a text that the parser might read in another way.
  QEVContainer nan = newNumber(std::nan(""));
  QEVContainer definition = Parse("< category real >");
  // All four bounds are NaN at once, so 7 passes only if each of the four comparisons treats NaN
  // in the same way.
  for (const char* keyword : {"min", "max", "minexcl", "maxexcl"}) {
    Put(definition, keyword, nan);
  }
  QEVContainer schema = Parse("<>");
  Put(schema, "T", definition);
  QEVContainer validator = NewValidator(schema);
  EXPECT_EQ(Validate(validator, Parse("7"), "T").result, 1);
  QEVContainer bounded = NewValidator(Parse("< T < category real min 0 > >"));
  // The reverse of the check above: here the value is NaN and the bound is an ordinary 0.
  EXPECT_EQ(Validate(bounded, nan, "T").result, 1);
  // The type int tests for a whole number and not for a bound, and there NaN does fail. The name
  // is built in, so the NaN bounds under T play no part.
  EXPECT_MESSAGES(Validate(validator, nan, "int"),
                  "INT was not a whole number");
}

// The validator works on the schema it was given and not on a copy taken when it was made. The
// same value 1 is valid at first, then fails a new bound, then fails a new category, all with one
// validator.
TEST_F(ScalarChecksTest, DefinitionsAreReadAgainByEveryValidation) {
  QEVContainer definition = Parse("< category real >");
  QEVContainer schema = Parse("<>");
  Put(schema, "T", definition);
  QEVContainer validator = NewValidator(schema);
  EXPECT_EQ(Validate(validator, Parse("1"), "T").result, 1);
  // Changes the inner dictionary through the handle the test kept. The schema entry itself stays
  // the same.
  Put(definition, "min", Parse("2"));
  EXPECT_MESSAGES(Validate(validator, Parse("1"), "T"),
                  "Number below mininum value 2.000000");
  // Replaces the entry for T as a whole. The old definition with its min 2 still exists but no
  // longer counts, so the only message is about the string type.
  Put(schema, "T", Parse("< category string >"));
  EXPECT_MESSAGES(Validate(validator, Parse("1"), "T"),
                  "Expected STRING was of invalid type");
}

// Three ways to have no definition: the entry is a string and not a dictionary, the entry is
// absent, or the name differs in case. "Int" is neither the built-in int nor a key of this schema.
// All of them count as an invalid value with a message, while a dictionary without a usable
// category ends the validation with a report.
TEST_F(ScalarChecksTest, NamesWithoutADefinitionAreInvalidValues) {
  const char* kSchema = "< T (not a dictionary) U < category int > >";
  for (const char* name : {"T", "Missing", "Int"}) {
    Outcome outcome = Check(kSchema, name, "1");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_MESSAGES(outcome, std::string("Schema not applicable, no "
                                         "definition for ") +
                                 name);
    EXPECT_TRUE(outcome.reports.empty());
  }
}

TEST_F(ScalarChecksTest, MalformedDefinitionsEndTheValidation) {
  struct Case {
    const char* definition;
    const char* report;
  };
  // A category that is not a string counts as no category, and that report names the type. A
  // string that is not a known category gets a report without the type name. "any" and "bool"
  // belong to the second group: they are built-in type names but cannot be used as categories.
  const Case kCases[] = {
      {"min 1", "Malformed schema definition for T, no category"},
      {"category 5", "Malformed schema definition for T, no category"},
      {"category [int]", "Malformed schema definition for T, no category"},
      {"category any", "Unknown category in schema"},
      {"category bool", "Unknown category in schema"},
      {"category custom", "Unknown category in schema"},
      {"category objref", "Unknown category in schema"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.definition);
    // The failure is met inside an array after a first invalid element:
    // the messages collected before it are dropped.
    std::string schema = "< A < category array membertype T > T < " +
                         std::string(c.definition) + " > >";
    QEVContainer validator = NewValidator(Parse(schema));
    Outcome outcome = Validate(validator, Parse("[(x)]"), "A");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_MESSAGES(outcome);
    // The malformed type is met while checking element 0 of A, but the report carries no "[0]: "
    // prefix. Reports are not nested the way messages are.
    EXPECT_EQ(outcome.reports, std::vector<std::string>{c.report});
  }
}

// The limit applies to the finished message, not to the keyword text. 39 + 983 + 1 = 1023
// characters still fit, and a text of 984 makes 1024 and ends the validation.
TEST_F(ScalarChecksTest, AMessageOf1024CharactersEndsTheValidation) {
  // "String contains illegal characters in '" is 39 characters, "'" one.
  for (size_t length : {983u, 984u}) {
    SCOPED_TRACE(length);
    QEVContainer definition = Parse("< category string >");
    // The value "x" is among these characters, so the check fails at both lengths and the message
    // has to be made.
    Put(definition, "illegalchars", NewString(std::string(length, 'x')));
    QEVContainer schema = Parse("<>");
    Put(schema, "T", definition);
    Outcome outcome = Validate(NewValidator(schema), Parse("x"), "T");
    EXPECT_EQ(outcome.result, 0);
    if (length == 983) {
      ASSERT_EQ(outcome.messages.size(), 1u);
      EXPECT_EQ(outcome.messages[0].size(), 1023u);
      EXPECT_TRUE(outcome.reports.empty());
    } else {
      // The string is still invalid, but its message is not shortened to fit. It is missing
      // altogether and only the report remains.
      EXPECT_MESSAGES(outcome);
      EXPECT_EQ(outcome.reports, std::vector<std::string>{
                                     "FormatIntoPOSString overwrote buffer"});
    }
  }
}

// Type names in messages and failures: a text of 1,023 characters is shown,
// one more fails the validation.
TEST_F(ScalarChecksTest, LongTypeNamesAtTheMessageLimit) {
  // "Schema not applicable, no definition for " is 41 characters.
  for (size_t length : {982u, 983u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    Outcome outcome =
        Validate(NewValidator(Parse("<>")), Parse("1"), name.c_str());
    EXPECT_EQ(outcome.result, 0);
    if (length == 982) {
      EXPECT_MESSAGES(outcome,
                      "Schema not applicable, no definition for " + name);
      EXPECT_TRUE(outcome.reports.empty());
    } else {
      EXPECT_MESSAGES(outcome);
      EXPECT_EQ(outcome.reports, std::vector<std::string>{
                                     "FormatIntoPOSString overwrote buffer"});
    }
  }
  // "Malformed schema definition for " and ", no category": 45 characters.
  for (size_t length : {978u, 979u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'm');
    QEVContainer schema = Parse("<>");
    // The definition has a bound but no category, which is what makes it malformed under the long
    // name.
    Put(schema, name, Parse("< min 1 >"));
    Outcome outcome = Validate(NewValidator(schema), Parse("1"), name.c_str());
    EXPECT_EQ(outcome.result, 0);
    // Holds for both lengths, because the validation ends either way. Only the text of the report
    // tells them apart: at 979 the report about the buffer takes the place of the one that would
    // have named the type.
    EXPECT_MESSAGES(outcome);
    EXPECT_EQ(
        outcome.reports,
        std::vector<std::string>{
            length == 978
                ? "Malformed schema definition for " + name + ", no category"
                : std::string("FormatIntoPOSString overwrote buffer")});
  }
}

}  // namespace
