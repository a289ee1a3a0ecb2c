// Checking schemas against the schema of schemas, with the known-name check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "handles/cpos_handles.h"
#include "qev/shared_buffer.h"
#include "validator/schema_check.h"
#include "validator/schema_of_schemas.h"
#include "validator/validator_fixture.h"

namespace {

using ValidateSchemaTest = ValidatorTest;

// The length and the count of definitions are pinned, so an edit of the built-in text makes this
// test fail until both numbers follow. The parsed text is then validated like any other schema and
// must pass without a message.
TEST_F(ValidateSchemaTest, TheSchemaOfSchemasIsItselfAValidSchema) {
  EXPECT_EQ(std::strlen(NPOSValidatorImpl::kSchemaOfSchemas), 2175u);
  QEVContainer schemaOfSchemas = Parse(NPOSValidatorImpl::kSchemaOfSchemas);
  int definitions = 0;
  CPOSDict dict{CPOSObject(schemaOfSchemas)};
  for (CPOSDictIterator it(dict); !it.IsDone(); it.Next()) {
    // The check is not fatal, so the loop goes on, and the key printed tells which definition is
    // not a dictionary.
    EXPECT_FALSE(CPOSDict(dict.Get(it.CurKey()), kQuiet).IsEmpty())
        << it.CurKey();
    ++definitions;
  }
  EXPECT_EQ(definitions, 29);
  Outcome outcome = ValidateSchema(schemaOfSchemas);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_MESSAGES(outcome);
  EXPECT_TRUE(outcome.reports.empty());
}

// Neighbouring cases differ in the one detail that decides: min 0.5 is refused for int and
// accepted for real, oneof needs an array, and minlen 1 goes with a single member type but not
// with the list [int real].
TEST_F(ValidateSchemaTest, AcceptsExactlyTheSchemasItDescribes) {
  struct Case {
    const char* schema;
    bool valid;
  };
  const Case kCases[] = {
      {"<>", true},
      {"< T < category string oneof [red green] > >", true},
      {"< T < category string oneof red > >", false},
      {"< T < category int min 0 max 10 > >", true},
      {"< T < category int min 0.5 > >", false},
      {"< T < category real min 0.5 > >", true},
      {"< T < category array membertype int minlen 1 > >", true},
      {"< T < category array membertype [int real] > >", true},
      {"< T < category array membertype [int real] minlen 1 > >", false},
      {"< T < category dict required < a U > optional < b int > > U < "
       "category union set [int T] > >",
       true},
      {"< T < category dict keytype string valuetype U > U < category "
       "intersection set [int real] > >",
       true},
      {"< T < category objref > >", true},
      {"< T < category unicodestring maxlen 3 > >", true},
      {"< T < category bindata oneof [png] > >", true},
      // Categories that are not categories, and ones the schema of schemas
      // does not describe although validators check them.
      {"< T < category any > >", false},
      {"< T < category bool > >", false},
      {"< T < category custom > >", false},
      {"< T < category rawptr > >", false},
      {"< T < min 1 > >", false},
      {"< T < category string minlen (x) > >", false},
      {"< T (string) >", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.schema);
    QEVContainer schema = Parse(c.schema);
    Outcome outcome = ValidateSchema(schema);
    EXPECT_EQ(outcome.result, c.valid ? 1 : 0);
    EXPECT_EQ(outcome.messages.empty(), c.valid);
    EXPECT_TRUE(outcome.reports.empty());
    // Without an error procedure only the result is seen.
    Outcome quiet = ValidateSchema(schema, /*withErrorProc=*/false);
    EXPECT_EQ(quiet.result, outcome.result);
    EXPECT_MESSAGES(quiet);
    EXPECT_TRUE(quiet.reports.empty());
  }
}

TEST_F(ValidateSchemaTest, ASchemaThatIsNotADictionaryIsInvalid) {
  for (const char* text : {"5", "[]", "(schema)"}) {
    Outcome outcome = ValidateSchema(Parse(text));
    EXPECT_EQ(outcome.result, 0);
    // The whole message is compared, so nothing may stand in front of it and no second one may
    // follow.
    EXPECT_MESSAGES(outcome, "Dict object expected");
    EXPECT_TRUE(outcome.reports.empty());
  }
}

// Undefined is neither built in nor a key of the schema, so the first schema fails. The second
// names U instead, which is a key, and passes; int needs no key in either.
TEST_F(ValidateSchemaTest, EveryNameUsedMustBeBuiltInOrAKey) {
  Outcome outcome = ValidateSchema(
      Parse("< T < category dict required < a int b Undefined > > >"));
  EXPECT_EQ(outcome.result, 0);
  EXPECT_TRUE(HasMessageEndingWith(
      outcome, "Cannot locate definition of type Undefined"));

  EXPECT_EQ(ValidateSchema(Parse("< T < category dict required < a int b U > "
                                 "> U < category real > >"))
                .result,
            1);
}

// Counting the terminating zero, 33 + 990 + 1 fills the 1024 bytes exactly, while 991 needs 1025.
TEST_F(ValidateSchemaTest, ALongUnknownNameOverflowsTheErrorBuffer) {
  // "Cannot locate definition of type " is 33 characters: a name of 990
  // fits the 1024-byte buffer, but the prefixed message no longer fits a
  // message; from 991 characters on the buffer reports its own overflow.
  for (size_t length : {990u, 991u}) {
    SCOPED_TRACE(length);
    QEVContainer definition = Parse("< category array >");
    Put(definition, "membertype", NewString(std::string(length, 'n')));
    QEVContainer schema = Parse("<>");
    Put(schema, "T", definition);
    Outcome outcome = ValidateSchema(schema);
    EXPECT_EQ(outcome.result, 0);
    // At 990 the failure leaves no message, just the result 0 and a report to the host; at 991 it
    // is the other way round.
    if (length == 990) {
      EXPECT_MESSAGES(outcome);
      EXPECT_EQ(outcome.reports, std::vector<std::string>{
                                     "FormatIntoPOSString overwrote buffer"});
    } else {
      EXPECT_TRUE(HasMessageEndingWith(
          outcome, "Caught exception: Error buffer too small"));
      EXPECT_TRUE(outcome.reports.empty());
    }
  }
}

// Calls the check directly with buffers of chosen sizes. An unknown name of n characters needs 33
// + n + 1 bytes: x fits 35 exactly, unknown1 needs 42. The replacement text about the small buffer
// has 40 characters and needs 41, so a size of 41 holds it and a size of 40 leaves an empty
// string.
TEST_F(ValidateSchemaTest, TheKnownNameCheckWritesOnlyWhatFitsItsBuffer) {
  auto newBuffer = broker().Find<QEVSharedBuffNewBufferProc>(
      QEV_SHARED_BUFF_INTERFACE, "NewBuffer", "QEVSharedBuffNewBufferV2Proc");
  auto release = broker().Find<QEVSharedBuffReleaseProc>(
      QEV_SHARED_BUFF_INTERFACE, "Release", "QEVSharedBuffReleaseProc");
  auto getBuffer = broker().Find<QEVSharedBuffGetBufferProc>(
      QEV_SHARED_BUFF_INTERFACE, "GetBuffer", "QEVSharedBuffGetBufferProc");
  CPOSDict known;
  known.Put("T", CPOSNumber(1.0));
  struct Case {
    uint32_t size;
    const char* name;
    int32_t answer;
    const char* text;
  };
  const Case kCases[] = {
      {64, "T", 1, "untouched"},
      {64, "x", 0, "Cannot locate definition of type x"},
      {35, "x", 0, "Cannot locate definition of type x"},
      {41, "unknown1", 0, "Caught exception: Error buffer too small"},
      {40, "unknown1", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + c.name);
    QEVSharedBuff buffer = newBuffer(c.size, 0, 0, 0);
    char* bytes = static_cast<char*>(getBuffer(buffer));
    // The marker shows whether the check wrote at all: an accepted name must leave it as it is.
    // With its zero it takes 10 bytes, which every size in the table holds.
    std::strcpy(bytes, "untouched");
    CPOSString value(c.name);
    EXPECT_EQ(NPOSValidatorImpl::KnownNameCheck(value.Container(), nullptr,
                                                buffer, &known),
              c.answer);
    EXPECT_STREQ(bytes, c.text);
    release(buffer);
  }
  CPOSString unknown("x");
  // A null buffer is allowed: the unknown name still gives 0, with nowhere to put the text.
  EXPECT_EQ(NPOSValidatorImpl::KnownNameCheck(unknown.Container(), nullptr,
                                              nullptr, &known),
            0);
  // Covers every call above: even a buffer too small for both texts is not reported to the host.
  EXPECT_TRUE(broker().reports().empty());
}

}  // namespace
