// Validators with lambdas as type checks, message sinks, the schema check,
// and validation from several threads at once.
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/client_test.h"

namespace {

using namespace qev::client;

// Each call of PersonSchema parses a new schema, so no two validators share one.
class ValidatorTest : public ClientTest {
 protected:
  // A Person needs both keys: age refers to the definition Age below it, an int of at least 0, and
  // name to the built-in type string.
  static Object PersonSchema() {
    return CreateFromText(
        "< Person < category dict required < age Age name string > >\n"
        "  Age < category int min 0 > >");
  }
};

using Messages = std::vector<std::string>;

// A failed key does not end the validation, so -1 and 5 each give a message, age first. Each
// message starts with the key and the type it missed, followed by the reason.
TEST_F(ValidatorTest, TheWorkedExampleGivesItsTwoMessages) {
  Validator validator(PersonSchema());
  Validation valid =
      validator.Validate(CreateFromText("< age 30 name Ann >"), "Person");
  EXPECT_TRUE(valid);
  EXPECT_TRUE(valid.messages.empty());
  Validation invalid =
      validator.Validate(CreateFromText("< age -1 name 5 >"), "Person");
  EXPECT_FALSE(invalid);
  EXPECT_EQ(invalid.messages,
            (Messages{"age (required, type != Age): Number below mininum "
                      "value 0.000000",
                      "name (required, type != string): Expected STRING was "
                      "of invalid type"}));
}

// The check captures by reference, so seen must be alive whenever the validator runs. For 200 it
// returns false, and the text it put into message appears after the usual prefix for the key.
TEST_F(ValidatorTest, LambdasCheckValuesWithTheirOwnState) {
  Validator validator(PersonSchema());
  std::vector<double> seen;
  validator.OnType("Age", [&](const Object& value, std::string_view type,
                              std::string& message) {
    EXPECT_EQ(type, "Age");
    seen.push_back(value.number());
    if (value.number() <= 150) return true;
    message = "nobody is " + std::to_string(int(value.number()));
    return false;
  });
  EXPECT_TRUE(validator.Validate(Dict{{"age", 40}, {"name", "B"}}, "Person"));
  Validation old = validator.Validate(Dict{{"age", 200}, {"name", "C"}},
                                      "Person");
  EXPECT_EQ(old.messages,
            Messages{"age (required, type != Age): nobody is 200"});
  EXPECT_EQ(seen, (std::vector<double>{40, 200}));
}

// The check must belong to the validator object and not to the handle it was registered through.
// The inner block destroys that handle, leaving the object to holder; the lambda captures nothing,
// so it does not depend on the block either.
TEST_F(ValidatorTest, ACheckLivesAsLongAsItsValidator) {
  qevhost::ContainerRef holder;
  {
    Validator validator(PersonSchema());
    validator.OnType("Age", [](const Object&, std::string_view,
                               std::string& message) {
      message = "no ages today";
      return false;
    });
    holder = qevhost::ContainerRef(validator.get());
  }
  // Only the holder keeps the validator now; a handle made from it still
  // runs the check.
  const std::string messages[] = {"age (required, type != Age): no ages today"};
  // Share makes a second handle beside holder, which keeps its own reference.
  Validator again = Validator::Share(holder.get());
  EXPECT_EQ(again.Validate(Dict{{"age", 1}, {"name", "D"}}, "Person").messages,
            Messages(std::begin(messages), std::end(messages)));
}

// An exception thrown in a check or a sink comes out of Validate with its own type, not turned
// into an Error.
TEST_F(ValidatorTest, ExceptionsOfChecksAndSinksReachTheCaller) {
  Validator validator(PersonSchema());
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void, which is no answer for a check.
  validator.OnType("Age", [](const Object&, std::string_view, std::string&)
                              -> bool { throw std::runtime_error("boom"); });
  // Age 1 is enough to make the first validator run its check. The plain one has no check and
  // accepts that age, but name 5 is no string and gives its sink a message.
  const Dict person{{"age", 1}, {"name", 5}};
  EXPECT_THROW(validator.Validate(person, "Person"), std::runtime_error);
  Validator plain(PersonSchema());
  int calls = 0;
  EXPECT_THROW(plain.Validate(person, "Person",
                              [&](std::string_view) {
                                ++calls;
                                throw std::logic_error("sink");
                              }),
               std::logic_error);
  EXPECT_EQ(calls, 1);  // no further message after the first exception
}

// The inner validation runs while the outer one is still under way on the same thread. Age -1
// gives the inner result one message, and that message must not turn up in the outer result, which
// holds only the text set by the check.
TEST_F(ValidatorTest, AValidationInsideACheckKeepsItsOwnMessages) {
  Validator inner(PersonSchema());
  Validator outer(CreateFromText(
      "< Outer < category dict required < who Who > >\n"
      "  Who < category dict keytype string > >"));
  Messages inner_messages;
  outer.OnType("Who", [&](const Object& value, std::string_view,
                          std::string& message) {
    Validation result = inner.Validate(value, "Person");
    inner_messages = result.messages;
    // Set in any case, since it matters only when the check returns false, as it does here.
    message = "not a person";
    return result.valid;
  });
  Validation result =
      outer.Validate(Dict{{"who", Dict{{"age", -1}, {"name", "E"}}}}, "Outer");
  EXPECT_EQ(result.messages,
            Messages{"who (required, type != Who): not a person"});
  EXPECT_EQ(inner_messages.size(), 1u);
}

TEST_F(ValidatorTest, SchemasAreCheckedWithEveryMessage) {
  EXPECT_TRUE(ValidateSchema(PersonSchema()));
  // The schema is well formed as text, but U is defined nowhere and is no built-in type.
  Validation bad =
      ValidateSchema(CreateFromText("< T < category dict required < a U > > >"));
  EXPECT_FALSE(bad);
  // Fatal on purpose: without a message the search below would have nothing to look at.
  ASSERT_FALSE(bad.messages.empty());
  bool named = false;
  for (const std::string& message : bad) {
    named = named || message.find("Cannot locate definition of type U") !=
                         std::string::npos;
  }
  EXPECT_TRUE(named);
  // Something that is no dictionary is reported as a message too, not thrown.
  EXPECT_EQ(ValidateSchema(Number(1)).messages,
            Messages{"Dict object expected"});
}

// Each thread validates with a validator of its own, whose check counts
// into the thread's own state; every message reaches the thread that
// validated.
TEST_F(ValidatorTest, ChecksAndMessagesStayWithTheirThreads) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 200;
  // The threads count mismatches here and leave the judging to the main thread, after the joins.
  // It is atomic because all of them may add to it.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n) {
    // n is captured by value: the loop changes it while the threads run.
    threads.emplace_back([&, n] {
      Validator validator(PersonSchema());
      // A plain int is enough, as only this thread's validator runs the check that counts into it.
      int checked = 0;
      validator.OnType("Age", [&, n](const Object& value, std::string_view,
                                     std::string& message) {
        ++checked;
        message = "thread " + std::to_string(n);
        // False for the thread's own number, so every round must fail with its own text: thread 3
        // validates age 3 and expects "thread 3". A value from another thread would pass, and the
        // valid result would be counted as wrong.
        return value.number() != n;
      });
      for (int i = 0; i < kRounds; ++i) {
        Validation result =
            validator.Validate(Dict{{"age", n}, {"name", "F"}}, "Person");
        const Messages expected{"age (required, type != Age): thread " +
                                std::to_string(n)};
        if (result.valid || result.messages != expected) ++wrong;
      }
      // The check must have run exactly once in each round.
      if (checked != kRounds) ++wrong;
    });
  }
  // The threads use locals of this function by reference, so they have to end before it does.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// One validator and one check shared by every thread: the check runs on
// each validating thread at once, and each message still reaches the call
// that validated, never a neighbour's.
TEST_F(ValidatorTest, ASharedValidatorAndCheckServeSeveralThreadsAtOnce) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 200;
  const Validator validator(PersonSchema());
  // Atomic, unlike the counter in the test above, because here one check runs on all the threads.
  std::atomic<int> checks{0};
  // Registered before any thread starts, so the validator does not change while it is shared.
  validator.OnType("Age", [&](const Object& value, std::string_view,
                              std::string& message) {
    ++checks;
    message = "age " + std::to_string(int(value.number()));
    return false;
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back([&, n] {
      const Messages expected{"age (required, type != Age): age " +
                              std::to_string(n)};
      for (int i = 0; i < kRounds; ++i) {
        // New in each round and filled by this call's sink, so a message that went to another call
        // would show as one missing here and one too many there.
        Messages seen;
        const bool valid = validator.Validate(
            Dict{{"age", n}, {"name", "G"}}, "Person",
            [&](std::string_view message) { seen.emplace_back(message); });
        if (valid || seen != expected) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // No run of the check may be lost or repeated: 6 threads of 200 rounds make 1200.
  EXPECT_EQ(checks.load(), kThreads * kRounds);
}

}  // namespace
