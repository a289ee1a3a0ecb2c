// The fixture of the validator suites: the module initialised on the
// reference host, the validator and property procedures as any broker client
// finds them, and the messages and reports of each call collected.
#ifndef QEV_TESTS_VALIDATOR_VALIDATOR_FIXTURE_H_
#define QEV_TESTS_VALIDATOR_VALIDATOR_FIXTURE_H_

#include <string>
#include <vector>

#include "qev/pos.h"
#include "qev/validator.h"
#include "qevhost/handles.h"
#include "support/module_test.h"
#include "support/proc_table.h"

QEV_TEST_PROC_TABLE(ValidatorProcs, POS_VALIDATOR_INTERFACE,
                    POS_VALIDATOR_METHODS);
QEV_TEST_PROC_TABLE(StructValidatorProcs, POS_STRUCT_VALIDATOR_INTERFACE,
                    POS_STRUCT_VALIDATOR_METHODS);

// What one validation answered, said and reported.
struct Outcome {
  int32_t result = -1;
  std::vector<std::string> messages;
  std::vector<std::string> reports;
};

// True when some message of `outcome` ends with `end`.
bool HasMessageEndingWith(const Outcome& outcome, const std::string& end);

// A schema text that defines the type T, a value text, and the messages
// expected in order (none: the value is valid).
struct ValidationCase {
  std::string schema;
  std::string value;
  std::vector<std::string> messages;
};

class ValidatorTest : public ModuleTest {
 protected:
  void SetUp() override;
  // Releases every object the test kept before the host's counts are checked.
  void TearDown() override;

  // A new object parsed from create-from-text `text`, kept until TearDown.
  QEVContainer Parse(const char* text);
  QEVContainer Parse(const std::string& text) { return Parse(text.c_str()); }
  // Objects without a text form, kept until TearDown.
  QEVContainer NewString(const std::string& text);
  QEVContainer NewBinData(const char* typeName, uint32_t size);
  QEVContainer NewRawPointer();
  // Puts `value` into `dict` under `key`.
  void Put(QEVContainer dict, const std::string& key, QEVContainer value);

  // A new validator over `schema`, kept until TearDown.
  QEVContainer NewValidator(QEVContainer schema);
  void RegisterCallback(QEVContainer validator, const char* typeName,
                        POSValidatorCallbackProc callback, void* clientData);

  // Validate and ValidateSchema through the published procedures, with an
  // error procedure that collects the messages (none when `withErrorProc` is
  // false).
  Outcome Validate(QEVContainer validator, QEVContainer value,
                   const char* typeName, bool withErrorProc = true);
  Outcome ValidateSchema(QEVContainer schema, bool withErrorProc = true);
  // A validator over the parsed `schemaText` validating the parsed
  // `valueText` against `typeName`.
  Outcome Check(const char* schemaText, const char* typeName,
                const char* valueText);
  // Checks every case against T: its result, messages, and no report.
  void ExpectValidations(const std::vector<ValidationCase>& cases);

  ValidatorProcs validators_;
  StructValidatorProcs structValidators_;

 private:
  QEVContainer Keep(QEVContainer object);
  Outcome Finish(int32_t result);

  std::vector<qevhost::ContainerRef> kept_;
};

// Expects the text of every element, in order.
#define EXPECT_MESSAGES(outcome, ...) \
  EXPECT_EQ((outcome).messages, (std::vector<std::string>{__VA_ARGS__}))

#endif  // QEV_TESTS_VALIDATOR_VALIDATOR_FIXTURE_H_
