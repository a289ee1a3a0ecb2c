/*
 * Runs the published validator procedures for the tests and turns each call into an Outcome.
 * Validate and ValidateSchema point a file-wide pointer at a local vector, call the module, and
 * pass the result to Finish, which takes the collected messages and the host's reports. Objects
 * made on the way go through Keep, which holds them until TearDown, so tests can use the plain
 * pointers until then. SetUp has to find the procedures before any of this can run.
 */
#include "validator/validator_fixture.h"

#include <gtest/gtest.h>

namespace {

// The error procedure has no context argument; the messages of the running
// call go here.
std::vector<std::string>* g_messages = nullptr;

// The text is copied into a string at once, so the pointer is not needed after the call. A message
// that comes while no call is collecting is dropped.
void QEV_CALL CollectMessage(const char* message) {
  if (g_messages != nullptr) g_messages->push_back(message);
}

}  // namespace

bool HasMessageEndingWith(const Outcome& outcome, const std::string& end) {
  for (const std::string& message : outcome.messages) {
    // The size test comes first because the subtraction is unsigned and would wrap for a message
    // shorter than `end`.
    if (message.size() >= end.size() &&
        message.compare(message.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

void ValidatorTest::SetUp() {
  ModuleTest::SetUp();
  // A failed ASSERT in the base SetUp returns from that function alone, so this one has to stop by
  // itself.
  if (HasFatalFailure()) return;
  validators_ = ValidatorProcs(broker());
  structValidators_ = StructValidatorProcs(broker());
  ASSERT_TRUE(validators_.complete() && structValidators_.complete());
}

void ValidatorTest::TearDown() {
  kept_.clear();
  ModuleTest::TearDown();
}

QEVContainer ValidatorTest::Keep(QEVContainer object) {
  EXPECT_NE(object, nullptr);
  // The caller gets a borrowed pointer. The null check is not fatal, so a null is stored and
  // returned as well.
  kept_.emplace_back(object);
  return object;
}

QEVContainer ValidatorTest::Parse(const char* text) {
  auto parse = Published<POSObjectCreateFromTextProc>(
      POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
  QEVContainer object = parse(text, nullptr);
  EXPECT_NE(object, nullptr) << "does not parse: " << text;
  return Keep(object);
}

QEVContainer ValidatorTest::NewString(const std::string& text) {
  auto make = Published<POSStringNewPOSStringProc>(
      POS_STRING_INTERFACE, "NewPOSString", "POSStringNewPOSStringProc");
  // Passed as a C string, so a zero byte inside `text` would cut it short.
  return Keep(make(text.c_str()));
}

QEVContainer ValidatorTest::NewBinData(const char* typeName, uint32_t size) {
  auto make = Published<POSBinDataNewPOSBinDataProc>(
      POS_BIN_DATA_INTERFACE, "NewPOSBinData", "POSBinDataNewPOSBinDataProc");
  std::string bytes(size, 'b');
  return Keep(make(typeName, bytes.data(), size));
}

QEVContainer ValidatorTest::NewRawPointer() {
  auto make = Published<POSRawPointerNewPOSRawPointerProc>(
      POS_RAW_POINTER_INTERFACE, "NewPOSRawPointer",
      "POSRawPointerNewPOSRawPointerProc");
  return Keep(make(this, nullptr));
}

void ValidatorTest::Put(QEVContainer dict, const std::string& key,
                        QEVContainer value) {
  auto put =
      Published<POSDictPutProc>(POS_DICT_INTERFACE, "Put", "POSDictPutProc");
  qevhost::Atom atom(key);
  put(dict, atom.get(), value);
}

QEVContainer ValidatorTest::NewValidator(QEVContainer schema) {
  return Keep(structValidators_.NewPOSStructValidator(schema));
}

void ValidatorTest::RegisterCallback(QEVContainer validator,
                                     const char* typeName,
                                     POSValidatorCallbackProc callback,
                                     void* clientData) {
  qevhost::Atom name(typeName);
  structValidators_.RegisterCallbackProc(validator, name.get(), callback,
                                         clientData);
}

// Must run while the vector behind g_messages is still alive. The pointer is cleared here so that
// it does not outlive the caller's local.
Outcome ValidatorTest::Finish(int32_t result) {
  Outcome outcome;
  outcome.result = result;
  outcome.messages = std::move(*g_messages);
  g_messages = nullptr;
  outcome.reports = TakeReports();
  return outcome;
}

Outcome ValidatorTest::Validate(QEVContainer validator, QEVContainer value,
                                const char* typeName, bool withErrorProc) {
  std::vector<std::string> messages;
  // Set even without an error procedure, because Finish reads through it. Calls must not nest: an
  // inner Finish would clear the pointer the outer one still needs.
  g_messages = &messages;
  qevhost::Atom name(typeName);
  int32_t result = validators_.Validate(
      validator, value, name.get(), withErrorProc ? CollectMessage : nullptr);
  return Finish(result);
}

Outcome ValidatorTest::ValidateSchema(QEVContainer schema, bool withErrorProc) {
  std::vector<std::string> messages;
  g_messages = &messages;
  int32_t result = structValidators_.ValidateSchema(
      schema, withErrorProc ? CollectMessage : nullptr);
  return Finish(result);
}

Outcome ValidatorTest::Check(const char* schemaText, const char* typeName,
                             const char* valueText) {
  QEVContainer validator = NewValidator(Parse(schemaText));
  return Validate(validator, Parse(valueText), typeName);
}

void ValidatorTest::ExpectValidations(
    const std::vector<ValidationCase>& cases) {
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.schema + " / " + c.value);
    Outcome outcome = Check(c.schema.c_str(), "T", c.value.c_str());
    // The expected result follows from the messages: none means 1, any means 0.
    EXPECT_EQ(outcome.result, c.messages.empty() ? 1 : 0);
    EXPECT_EQ(outcome.messages, c.messages);
    EXPECT_TRUE(outcome.reports.empty());
  }
}
