// The published validator procedures at their boundaries: broker objects of
// the wrong kind, out-of-memory runs, nesting beyond the limit, and the
// registration of both interfaces.
#include <gtest/gtest.h>

#include <string>

#include "handles/nesting_limit.h"
#include "qev/qev.h"
#include "validator/validator_fixture.h"

namespace {

using ValidatorInterfacesTest = ValidatorTest;

// Wrong arguments are a fault of the caller, not of the value: each gives 0 and one report to the
// host, and the error procedure hears nothing.
TEST_F(ValidatorInterfacesTest, ValidateNeedsAValidatorAValueAndATypeName) {
  QEVContainer validator = NewValidator(Parse("<>"));
  QEVContainer number = Parse("1");
  struct Case {
    QEVContainer validator;
    QEVContainer value;
    const char* typeName;
  };
  const Case kCases[] = {
      {number, number, "int"},
      {nullptr, number, "int"},
      {validator, nullptr, "int"},
      {validator, number, nullptr},
  };
  for (const Case& c : kCases) {
    Outcome outcome = Validate(c.validator, c.value, c.typeName);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_MESSAGES(outcome);
    EXPECT_EQ(outcome.reports.size(), 1u);
  }
  // The text is pinned for the null value and the null name; the two wrong validators are held to
  // the count alone.
  EXPECT_EQ(Validate(validator, nullptr, "int").reports,
            std::vector<std::string>{"invalid container"});
  EXPECT_EQ(Validate(validator, number, nullptr).reports,
            std::vector<std::string>{"Validator type name is null"});
}

TEST_F(ValidatorInterfacesTest, ValidatorsAcceptAnySchemaUnchecked) {
  // A schema that ValidateSchema rejects, and one that is no dictionary.
  QEVContainer rejected = NewValidator(Parse("< T < category custom > >"));
  // int is built in, so the check passes without a definition from the schema, even when the
  // schema is an array as below.
  EXPECT_EQ(Validate(rejected, Parse("1"), "int").result, 1);
  QEVContainer notADict = NewValidator(Parse("[1 2]"));
  EXPECT_EQ(Validate(notADict, Parse("1"), "int").result, 1);
  // T has to be looked up, and now the array matters: the lookup fails with a message, not with a
  // report.
  Outcome outcome = Validate(notADict, Parse("1"), "T");
  EXPECT_MESSAGES(outcome, "Schema not applicable, no definition for T");
  EXPECT_TRUE(outcome.reports.empty());

  // No schema means no validator: null comes back and the reason goes to the host.
  EXPECT_EQ(structValidators_.NewPOSStructValidator(nullptr), nullptr);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"invalid container"});
  EXPECT_EQ(structValidators_.ValidateSchema(nullptr, nullptr), 0);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"invalid container"});
}

TEST_F(ValidatorInterfacesTest, WithoutAnErrorProcedureOnlyTheResultIsSeen) {
  QEVContainer validator = NewValidator(Parse("< T < category int > >"));
  Outcome outcome = Validate(validator, Parse("(x)"), "T", false);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_MESSAGES(outcome);
  EXPECT_TRUE(outcome.reports.empty());
}

TEST_F(ValidatorInterfacesTest, NestingBeyondTheLimitFailsCleanly) {
  // Both schemas lead from T back to T with the same value, the second by way of U. The recursion
  // never gets deeper into the value, so the nesting limit is what ends it.
  for (const char* schema : {"< T < category union set [T] > >",
                             "< T < category intersection set [U] > U < "
                             "category union set [T] > >"}) {
    SCOPED_TRACE(schema);
    Outcome outcome = Check(schema, "T", "1");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_MESSAGES(outcome);
    EXPECT_EQ(outcome.reports,
              std::vector<std::string>{
                  "Validation nested deeper than the nesting limit"});
  }

  // A value as deep as the limit is checked; one level more fails.
  auto newArray = Published<POSArrayNewPOSArrayProc>(
      POS_ARRAY_INTERFACE, "NewPOSArray", "POSArrayNewPOSArrayProc");
  auto append = Published<POSArrayAppendProc>(POS_ARRAY_INTERFACE, "Append",
                                              "POSArrayAppendProc");
  auto wrap = [&](QEVContainer inner) {
    QEVContainer outer = newArray();
    append(outer, inner);
    return outer;
  };
  QEVContainer validator =
      NewValidator(Parse("< T < category array membertype T > >"));
  qevhost::ContainerRef deep(Parse("[]"));
  for (int depth = 0; depth < NPOSObjectImpl::kMaxNestingDepth; ++depth) {
    // The assignment lets go of the previous array, which lives on as the element of the new one.
    // Starting from [] the loop makes one array more than the limit: a limit of 3 would give
    // [[[[]]]], three steps from the outermost to the innermost.
    deep = qevhost::ContainerRef(wrap(deep.get()));
  }
  EXPECT_EQ(Validate(validator, deep.get(), "T").result, 1);
  qevhost::ContainerRef deeper(wrap(deep.get()));
  EXPECT_EQ(Validate(validator, deeper.get(), "T").reports,
            std::vector<std::string>{
                "Validation nested deeper than the nesting limit"});
}

TEST_F(ValidatorInterfacesTest, OutOfMemoryFailsCleanly) {
  QEVContainer schema = Parse(
      "< T < category dict required < a L > optional < b U > > L < category "
      "array membertype int minlen 3 > U < category union set [int real] > >");
  // Breaks the schema in several ways: a has two elements where three are needed and one of them
  // is no int, b is a string where the union takes numbers, and c is not described. Validation
  // must thus answer 0 with or without a fault. Both objects are made before the faults begin.
  QEVContainer value = Parse("< a [1 x] b (s) c 1 >");
  const qevhost::Facility kFacilities[] = {
      qevhost::Facility::kMemory, qevhost::Facility::kAtom,
      qevhost::Facility::kBuffer, qevhost::Facility::kContainer};
  for (qevhost::Facility facility : kFacilities) {
    RunWithEachFault(facility, [&] {
      qevhost::ContainerRef validator(
          structValidators_.NewPOSStructValidator(schema));
      // Making the validator can be what fails; then there is nothing to validate in this round.
      if (validator) {
        Outcome outcome = Validate(validator.get(), value, "T");
        EXPECT_EQ(outcome.result, 0);
        if (broker().faults_injected() == 0) {
          EXPECT_EQ(outcome.messages.size(), 5u);
          EXPECT_TRUE(outcome.reports.empty());
        } else {
          // Inner procedures report their own failure first.
          EXPECT_FALSE(outcome.reports.empty());
        }
      }
      // Empties the reports in every round, also when no validator was made, so that none carry
      // over into the next.
      TakeReports();
    });
    // The known-name check catches its own failures and turns them into
    // a message of an invalid schema; every other failure is reported. An
    // append that its procedure reports and gives up (a message of a union's
    // failed attempt) leaves the answer 1 when another attempt passes.
    RunWithEachFault(facility, [&] {
      Outcome outcome = ValidateSchema(schema);
      if (broker().faults_injected() == 0) {
        EXPECT_EQ(outcome.result, 1);
        EXPECT_MESSAGES(outcome);
      } else {
        EXPECT_TRUE(
            !outcome.reports.empty() ||
            (outcome.result == 0 &&
             HasMessageEndingWith(outcome, "Caught exception: bad allocation")))
            << testing::PrintToString(outcome.messages);
      }
    });
  }
}

TEST_F(ValidatorInterfacesTest, TerminationRemovesBothInterfaces) {
  // Checked before termination too, since otherwise the two negative answers would prove nothing.
  // The procedures found in SetUp must not be called after QEVUtilsTerminate.
  EXPECT_TRUE(broker().HasInterface(POS_VALIDATOR_INTERFACE));
  EXPECT_TRUE(broker().HasInterface(POS_STRUCT_VALIDATOR_INTERFACE));
  QEVUtilsTerminate();
  EXPECT_FALSE(broker().HasInterface(POS_STRUCT_VALIDATOR_INTERFACE));
  EXPECT_FALSE(broker().HasInterface(POS_VALIDATOR_INTERFACE));
}

}  // namespace
