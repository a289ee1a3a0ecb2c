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
  // Accepting is the default, so a test that wants a rejection has to set 0 itself.
  int32_t answer = 1;
  // Written at the start of the buffer when answering 0; null writes
  // nothing, and kFillBuffer fills every byte.
  const char* message = nullptr;
  // Goes up on entry, before the answer is given, so rejected runs count as well. Tests read it to
  // prove that a callback did not run.
  int calls = 0;
  // Holds only the latest run, like `value` below: over an array, each run overwrites what the one
  // before it stored.
  std::string typeName;
  // Kept as a handle, so a test can check that the callback got the very container that was passed
  // in and not an equal one.
  QEVContainer value = nullptr;
};

// Works as a marker that is recognised by its address. Its letters are not written anywhere, and
// another string that spells "fill" would be copied as ordinary text.
const char kFillBuffer[] = "fill";

// These two are globals because the callback signature leaves room only for the client data. SetUp
// fills them in before each test, so ProbeCallback must not run before that.
QEVSharedBuffGetBufferProc g_getBuffer = nullptr;
QEVSharedBuffGetSizeProc g_getSize = nullptr;

// Records the run in the Probe, writes the chosen text and returns the chosen answer. The text is
// written whatever the answer is, which lets a test show that an accepting callback's text is
// dropped.
int32_t QEV_CALL ProbeCallback(QEVContainer value, QEVAtom typeName,
                               QEVSharedBuff buffer, void* clientData) {
  // The client data must point to a Probe that is still alive when a validation runs. Registering
  // with null client data works only in tests that never reach the callback.
  Probe& probe = *static_cast<Probe*>(clientData);
  ++probe.calls;
  probe.typeName = qevhost::AtomText(typeName);
  probe.value = value;
  char* bytes = static_cast<char*>(g_getBuffer(buffer));
  // Compares pointers, not text. This branch must come before the copy, or the marker's own
  // letters would become the message.
  if (probe.message == kFillBuffer) {
    // Leaves no terminating zero anywhere in the buffer, so whoever reads the message has to stop
    // by size.
    std::memset(bytes, 'z', g_getSize(buffer));
  } else if (probe.message != nullptr) {
    // Copies the terminator too, so the text plus one byte has to fit in the buffer.
    std::strcpy(bytes, probe.message);
  }
  return probe.answer;
}

class CallbacksTest : public ValidatorTest {
 protected:
  // The base set-up runs first, before the broker and the schema helpers are used. The lookups are
  // repeated for each test because gtest runs SetUp on a new fixture object every time.
  void SetUp() override {
    ValidatorTest::SetUp();
    g_getBuffer = broker().Find<QEVSharedBuffGetBufferProc>(
        QEV_SHARED_BUFF_INTERFACE, "GetBuffer", "QEVSharedBuffGetBufferProc");
    g_getSize = broker().Find<QEVSharedBuffGetSizeProc>(
        QEV_SHARED_BUFF_INTERFACE, "GetSize", "QEVSharedBuffGetSizeProc");
    // T accepts whole numbers from 0 up and L is an array of T, so one callback on T can be
    // reached directly or once per element. The entry named "int" shares its name with a built-in
    // type, which the test of built-in names depends on.
    validator_ = NewValidator(
        Parse("< T < category int min 0 > L < category array membertype T > "
              "int < category int > >"));
  }

  QEVContainer validator_ = nullptr;
};

// A rejecting callback shows up as a message, so the messages and the call count together tell
// which values reached it. The count goes 1 for "5", still 1 after "-1", and 3 after the array,
// where only elements 0 and 2 pass the minimum.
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

  // Callback messages get the same element prefix as the built-in ones and stay in element order.
  // The failure at [1] does not keep the callback from running for [2].
  EXPECT_MESSAGES(Validate(validator_, Parse("[1 -1 2]"), "L"),
                  "[0]: T rejected", "[1]: Number below mininum value 0.000000",
                  "[2]: T rejected");
  EXPECT_EQ(probe.calls, 3);
}

// Only 0 rejects. With -7 the callback has still written "ignored" into the buffer, and the result
// is reported as 1, not as the callback's own number.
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

// One name holds one callback together with its client data. Both registrations use the same
// function, so only the client data can tell them apart: `second` counts the run and `first` stays
// at 0.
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
  // Still 1 from the validation before. The null registration passed `&second` as client data, but
  // that alone does not make anything run.
  EXPECT_EQ(second.calls, 1);
}

// The probe would reject, so a single run would turn a result into 0 as well as raise the count.
// Registering under these names is accepted but has no effect, even for "int", which also has a
// schema entry.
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

// A rejection adds one message even when the callback writes no text, unlike a union without
// alternatives, which fails with none. When the whole buffer is filled with 'z' and has no
// terminator, the message is cut at 1,023 characters.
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
    // The validator is shared by the cases but the Probe lives for one round only. Registering
    // again replaces the pointer to the previous Probe before the next validation can use it.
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
  // The wording is not fixed here, only that there is one report. The list is kept as the
  // reference for the next call.
  const std::vector<std::string> notAValidator = TakeReports();
  ASSERT_EQ(notAValidator.size(), 1u);

  // The validator is looked for before the type name is taken.
  structValidators_.RegisterCallbackProc(number, nullptr, ProbeCallback,
                                         nullptr);
  // Both arguments are wrong in this call. Getting the same single report again shows that the
  // validator is checked first and that the missing name is not reported on top.
  EXPECT_EQ(TakeReports(), notAValidator);

  structValidators_.RegisterCallbackProc(validator_, nullptr, ProbeCallback,
                                         nullptr);
  EXPECT_EQ(TakeReports(),
            std::vector<std::string>{"Validator type name is null"});
}

// What a callback changes while a validation runs: the first time it runs
// it puts `value` under `key` into `dict`, and it registers `callback` with
// `clientData` under `typeName` on `validator`, when given.
struct Change {
  // The first four fields describe the dictionary change and the next four the registration. A
  // null `dict` or a null `validator` switches its half off, and the other fields of that half are
  // then not read.
  POSDictPutProc put = nullptr;
  QEVContainer dict = nullptr;
  const char* key = nullptr;
  QEVContainer value = nullptr;
  POSStructValidatorRegisterCallbackProc registerCallback = nullptr;
  QEVContainer validator = nullptr;
  const char* typeName = nullptr;
  void* clientData = nullptr;
  // Counts all runs, but only the first one makes a change.
  int calls = 0;
};

// Accepts every time, so any message in these tests comes from the change and not from this
// callback.
int32_t QEV_CALL ChangingCallback(QEVContainer /*value*/, QEVAtom /*typeName*/,
                                  QEVSharedBuff /*buffer*/, void* clientData) {
  Change& change = *static_cast<Change*>(clientData);
  if (change.calls++ == 0) {
    if (change.dict != nullptr) {
      qevhost::Atom key(change.key);
      change.put(change.dict, key.get(), change.value);
    }
    if (change.validator != nullptr) {
      qevhost::Atom name(change.typeName);
      // The function registered is ProbeCallback, so `clientData` has to point to a Probe.
      change.registerCallback(change.validator, name.get(), ProbeCallback,
                              change.clientData);
    }
  }
  return 1;
}

// A callback may change the schema and the callbacks of the validation that
// runs it: every check after it sees the change.
TEST_F(CallbacksTest, ChecksAfterACallbackSeeWhatItChanged) {
  auto put =
      Published<POSDictPutProc>(POS_DICT_INTERFACE, "Put", "POSDictPutProc");
  {
    SCOPED_TRACE("a bound added to the definition being checked");
    // Built apart from the schema so that the test keeps a handle to the dictionary that the
    // validator will read, and the callback can add to it.
    QEVContainer definition = Parse("< category int >");
    QEVContainer schema = Parse("< L < category array membertype T > >");
    Put(schema, "T", definition);
    QEVContainer validator = NewValidator(schema);
    Change change;
    change.put = put;
    change.dict = definition;
    change.key = "max";
    change.value = Parse("0");
    RegisterCallback(validator, "T", ChangingCallback, &change);
    // Element 0 passes while there is no bound, and its callback then adds max 0. Element 1 is 2,
    // which is now too large, so its callback does not run. Element 2 is -1 and passes, which
    // makes the second call.
    EXPECT_MESSAGES(Validate(validator, Parse("[1 2 -1]"), "L"),
                    "[1]: Number above maximum value 0.000000");
    EXPECT_EQ(change.calls, 2);
  }
  {
    SCOPED_TRACE("a definition replaced in the schema");
    QEVContainer schema = Parse(
        "< L < category array membertype [U T U] > T < category int > U < "
        "category int > >");
    QEVContainer validator = NewValidator(schema);
    Change change;
    change.put = put;
    change.dict = schema;
    change.key = "U";
    change.value = Parse("< category string >");
    RegisterCallback(validator, "T", ChangingCallback, &change);
    // Element 0 is checked against U as a number and passes. The callback for element 1 then swaps
    // U for a string category, so element 2 fails although it names the same type as element 0.
    EXPECT_MESSAGES(Validate(validator, Parse("[1 2 3]"), "L"),
                    "[2]: Expected STRING was of invalid type");
  }
  {
    SCOPED_TRACE("a callback registered for a name already checked");
    QEVContainer validator = NewValidator(Parse(
        "< L < category array membertype [U T U] > T < category int > U < "
        "category int > >"));
    Probe probe;
    probe.answer = 0;
    probe.message = "U rejected";
    Change change;
    change.registerCallback = structValidators_.RegisterCallbackProc;
    change.validator = validator;
    change.typeName = "U";
    change.clientData = &probe;
    RegisterCallback(validator, "T", ChangingCallback, &change);
    // U had no callback when element 0 passed. Having seen U once must not settle that question,
    // or the callback registered during element 1 would be missed at element 2.
    EXPECT_MESSAGES(Validate(validator, Parse("[1 2 3]"), "L"),
                    "[2]: U rejected");
    EXPECT_EQ(probe.calls, 1);
  }
  {
    SCOPED_TRACE("the callback of a dictionary replaced by a member's");
    QEVContainer validator = NewValidator(
        Parse("< D < category dict optional < a T > > T < category int > >"));
    Probe first;
    Probe second;
    second.answer = 0;
    second.message = "second";
    RegisterCallback(validator, "D", ProbeCallback, &first);
    Change change;
    change.registerCallback = structValidators_.RegisterCallbackProc;
    change.validator = validator;
    change.typeName = "D";
    change.clientData = &second;
    RegisterCallback(validator, "T", ChangingCallback, &change);
    // Member a is checked while D is still in progress, and its callback replaces the one on D.
    // D's callback runs after its members, so it must be looked up then: `second` runs and `first`
    // does not.
    EXPECT_MESSAGES(Validate(validator, Parse("< a 1 >"), "D"), "second");
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
  }
}

// A validator with callbacks reads the schema as it goes, one without reads
// it once: both give the same messages.
TEST_F(CallbacksTest, ARegisteredCallbackChangesNoMessage) {
  // The cases mix nested arrays, unions, intersections and dictionaries, because the two ways of
  // reading must agree on prefixes and order too. In the second case member d gets no "Unknown
  // member" message although neither list names it, since the definition has a key type.
  const ValidationCase kCases[] = {
      {"< T < category array membertype [int U string] > U < category union "
       "set [int S] > S < category string minlen 2 > >",
       "[1.5 (a) 3]",
       {"[0]: INT was not a whole number",
        "[1]: Not a valid union type: Trying int: Expected INT was of invalid "
        "type",
        "[1]: Not a valid union type: Trying S: String length below mininum "
        "value 2",
        "[2]: Expected STRING was of invalid type"}},
      {"< T < category dict required < a int b U > optional < b S c T > "
       "keytype S > U < category intersection set [string S] > S < category "
       "string minlen 1 > >",
       "< a 1 b () c < a x b y > d 2 >",
       {"b (required, type != U): Failed intersection type S: String length "
        "below mininum value 1",
        "b (optional, type != S): String length below mininum value 1",
        "c (optional, type != T): a (required, type != int): Expected INT was "
        "of invalid type"}},
      {"< T < category dict required < a int b int > > >",
       "< b 1 c 2 >",
       {"Missing required member a"}},
      // A type that is not a string ends the validation when it is met.
      {"< T < category array membertype [int 5] > >", "[1 2]", {}},
  };
  Probe probe;
  for (const ValidationCase& c : kCases) {
    SCOPED_TRACE(c.schema);
    QEVContainer schema = Parse(c.schema);
    QEVContainer value = Parse(c.value);
    QEVContainer plain = NewValidator(schema);
    QEVContainer withCallback = NewValidator(schema);
    // "Unused" does not occur in any of the schemas, so the registration affects only how the
    // schema is read. The final count of 0 confirms it.
    RegisterCallback(withCallback, "Unused", ProbeCallback, &probe);
    Outcome expected = Validate(plain, value, "T");
    // Ties the validator without callbacks to fixed text first. The other one is then compared
    // with it, including the result and the reports, which the table does not list.
    EXPECT_EQ(expected.messages, c.messages);
    Outcome outcome = Validate(withCallback, value, "T");
    EXPECT_EQ(outcome.result, expected.result);
    EXPECT_EQ(outcome.messages, expected.messages);
    EXPECT_EQ(outcome.reports, expected.reports);
  }
  EXPECT_EQ(probe.calls, 0);
}

}  // namespace
