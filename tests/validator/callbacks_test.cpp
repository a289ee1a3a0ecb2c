// Validation callbacks: when they run, what they receive, and how their
// answer and buffer text become the result and the message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qev/shared_buffer.h"
#include "validator/validator_fixture.h"

namespace {

// What a callback saw, and how it answers. Passed as the client data.
struct Probe {
  int32_t answer = 1;
  // Written at the start of the buffer when answering 0; null writes
  // nothing, and kFillBuffer fills every byte.
  const char* message = nullptr;
  int calls = 0;
  std::string typeName;
  QEVContainer value = nullptr;
};

const char kFillBuffer[] = "fill";

QEVSharedBuffGetBufferProc g_getBuffer = nullptr;
QEVSharedBuffGetSizeProc g_getSize = nullptr;

int32_t QEV_CALL ProbeCallback(QEVContainer value, QEVAtom typeName,
                               QEVSharedBuff buffer, void* clientData) {
  Probe& probe = *static_cast<Probe*>(clientData);
  ++probe.calls;
  probe.typeName = qevhost::AtomText(typeName);
  probe.value = value;
  char* bytes = static_cast<char*>(g_getBuffer(buffer));
  if (probe.message == kFillBuffer) {
    std::memset(bytes, 'z', g_getSize(buffer));
  } else if (probe.message != nullptr) {
    std::strcpy(bytes, probe.message);
  }
  return probe.answer;
}

class CallbacksTest : public ValidatorTest {
 protected:
  void SetUp() override {
    ValidatorTest::SetUp();
    g_getBuffer = broker().Find<QEVSharedBuffGetBufferProc>(
        QEV_SHARED_BUFF_INTERFACE, "GetBuffer", "QEVSharedBuffGetBufferProc");
    g_getSize = broker().Find<QEVSharedBuffGetSizeProc>(
        QEV_SHARED_BUFF_INTERFACE, "GetSize", "QEVSharedBuffGetSizeProc");
    validator_ = NewValidator(
        Parse("< T < category int min 0 > L < category array membertype T > "
              "int < category int > >"));
  }

  QEVContainer validator_ = nullptr;
};

TEST_F(CallbacksTest, RunsOnlyForValuesThatPassedTheDefinition) {
  Probe probe;
  probe.answer = 0;
  probe.message = "T rejected";
  RegisterCallback(validator_, "T", ProbeCallback, &probe);

  QEVContainer value = Parse("5");
  Outcome rejected = Validate(validator_, value, "T");
  EXPECT_EQ(rejected.result, 0);
  EXPECT_MESSAGES(rejected, "T rejected");
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(probe.typeName, "T");
  EXPECT_EQ(probe.value, value);

  EXPECT_MESSAGES(Validate(validator_, Parse("-1"), "T"),
                  "Number below mininum value 0.000000");
  EXPECT_EQ(probe.calls, 1);

  EXPECT_MESSAGES(Validate(validator_, Parse("[1 -1 2]"), "L"),
                  "[0]: T rejected", "[1]: Number below mininum value 0.000000",
                  "[2]: T rejected");
  EXPECT_EQ(probe.calls, 3);
}

TEST_F(CallbacksTest, AnyNonZeroAnswerAccepts) {
  Probe probe;
  probe.answer = -7;
  probe.message = "ignored";
  RegisterCallback(validator_, "T", ProbeCallback, &probe);
  Outcome outcome = Validate(validator_, Parse("5"), "T");
  EXPECT_EQ(outcome.result, 1);
  EXPECT_MESSAGES(outcome);
  EXPECT_EQ(probe.calls, 1);
}

TEST_F(CallbacksTest, ASecondRegistrationReplacesTheFirst) {
  Probe first;
  Probe second;
  second.answer = 0;
  second.message = "second";
  RegisterCallback(validator_, "T", ProbeCallback, &first);
  RegisterCallback(validator_, "T", ProbeCallback, &second);
  EXPECT_MESSAGES(Validate(validator_, Parse("5"), "T"), "second");
  EXPECT_EQ(first.calls, 0);
  EXPECT_EQ(second.calls, 1);

  // A null callback makes the name behave as if it had none.
  RegisterCallback(validator_, "T", nullptr, &second);
  EXPECT_EQ(Validate(validator_, Parse("5"), "T").result, 1);
  EXPECT_EQ(second.calls, 1);
}

TEST_F(CallbacksTest, BuiltinNamesNeverRunCallbacks) {
  Probe probe;
  probe.answer = 0;
  for (const char* name : {"int", "string", "any"}) {
    RegisterCallback(validator_, name, ProbeCallback, &probe);
  }
  EXPECT_EQ(Validate(validator_, Parse("3"), "int").result, 1);
  EXPECT_EQ(Validate(validator_, Parse("(x)"), "string").result, 1);
  EXPECT_EQ(Validate(validator_, Parse("[]"), "any").result, 1);
  EXPECT_EQ(probe.calls, 0);
}

TEST_F(CallbacksTest, TheMessageIsTheBufferTextAndStaysInsideTheBuffer) {
  struct Case {
    const char* written;
    std::string message;
  };
  const Case kCases[] = {
      {"", ""},
      {nullptr, ""},
      {kFillBuffer, std::string(1023, 'z')},
  };
  for (const Case& c : kCases) {
    Probe probe;
    probe.answer = 0;
    probe.message = c.written;
    RegisterCallback(validator_, "T", ProbeCallback, &probe);
    Outcome outcome = Validate(validator_, Parse("1"), "T");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_MESSAGES(outcome, c.message);
  }
}

TEST_F(CallbacksTest, RegistrationNeedsAValidatorAndATypeName) {
  QEVContainer number = Parse("1");
  qevhost::Atom name("T");
  structValidators_.RegisterCallbackProc(number, name.get(), ProbeCallback,
                                         nullptr);
  const std::vector<std::string> notAValidator = TakeReports();
  ASSERT_EQ(notAValidator.size(), 1u);

  // The validator is looked for before the type name is taken.
  structValidators_.RegisterCallbackProc(number, nullptr, ProbeCallback,
                                         nullptr);
  EXPECT_EQ(TakeReports(), notAValidator);

  structValidators_.RegisterCallbackProc(validator_, nullptr, ProbeCallback,
                                         nullptr);
  EXPECT_EQ(TakeReports(),
            std::vector<std::string>{"Validator type name is null"});
}

}  // namespace
