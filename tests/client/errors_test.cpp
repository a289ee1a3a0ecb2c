// Failures arrive as exceptions naming the procedure and carrying the
// module's message, whether it was reported or answered as an error object.
#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "client/client_test.h"

namespace {

using namespace qev::client;

// Adds nothing to its base; the separate name groups these tests, each of which runs with a
// session already open.
class ErrorsTest : public ClientTest {};

TEST_F(ErrorsTest, ReportedFailuresThrowWithTheirProcedureAndMessage) {
  // One failing call with the exact procedure and message its exception must carry. The call is
  // held as a function so that nothing runs while the table is built, only inside the try block of
  // EXPECT_CLIENT_ERROR.
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* procedure;
    const char* message;
  };
  const Case cases[] = {
      {"a value that is no object",
       [] { Dict().Put("k", Object()); },
       "POSDictInterface::Put", "invalid container"},
      {"a number that cannot be written",
       [] {
         Streamer().Write(Stream::Memory(),
                          Number(std::numeric_limits<double>::infinity()));
       },
       "POSStreamerInterface::Serialize",
       "cannot stream an infinite or NaN number"},
      {"an empty stream",
       [] { Streamer().Read(Stream::Memory()); },
       "POSStreamerInterface::Deserialize", "getNextChar unexpected EOF"},
      {"an unknown version",
       [] { Streamer().Write(Stream::Memory(), Dict(), "typea"); },
       "POSStreamerInterface::Serialize",
       "StreamerBase::LookupStreamer unrecognized version"},
      {"a definition without a category",
       [] {
         // T is defined by an empty dictionary, so the schema text itself parses; the failure
         // comes only when Validate looks at the definition.
         Validator(CreateFromText("< T < > >")).Validate(Number(1), "T");
       },
       "POSValidatorInterface::Validate",
       "Malformed schema definition for T, no category"},
      {"narrowing to another kind",
       [] { Object(String("x")).as<Number>(); },
       "POSNumberInterface::IsPOSNumber", "not a number but string"},
      {"narrowing nothing",
       [] {
         // A named const handle, so that the Array is constructed from an existing Object that
         // holds nothing.
         const Object nothing;
         Array array(nothing);
       },
       "POSArrayInterface::IsPOSArray",
       "not an array but nothing"},
      {"a zero byte in a key",
       [] { Dict().Get(std::string_view("a\0b", 3)); },
       "POSDictInterface::Get", "a text cannot hold a zero byte"},
  };
  for (const Case& c : cases) {
    // Every case fails on the same source line, so the trace is what tells which one it was.
    SCOPED_TRACE(c.what);
    EXPECT_CLIENT_ERROR(c.run(), c.procedure, c.message);
  }
}

// For code that catches only std::exception, what() joins both parts as procedure, colon, space,
// message.
TEST_F(ErrorsTest, WhatSaysTheProcedureAndTheMessage) {
  try {
    Streamer().Read(Stream::Memory());
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(),
                 "POSStreamerInterface::Deserialize: getNextChar unexpected "
                 "EOF");
  }
}

// These two failures also carry the component that made the error object. For Delete the number is
// checked too: ENOENT, since no such file exists.
TEST_F(ErrorsTest, ErrorObjectsThrowWithComponentAndNumber) {
  Directory dir = Directory::Temp();
  try {
    dir.Delete("qev-client-no-such-file");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.procedure(), "QEVUtilsDirInterface::Delete");
    EXPECT_EQ(error.message(), "QEVUtilsDirImpl::Delete: Invalid filename");
    EXPECT_EQ(error.component(), "QEVUtilsDir");
    EXPECT_EQ(error.id(), ENOENT);
  }
  try {
    Stream::File("/nonexistent-dir/file", "r");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.procedure(),
              "QEVStreamFactoryInterface::NewPositionableFileStream");
    // Only the path is looked for, so the rest of the message is left open.
    EXPECT_NE(error.message().find("/nonexistent-dir/file"), std::string::npos)
        << error.message();
    EXPECT_EQ(error.component(), "QEVHost");
  }
}

// A call answers for its own reports only: failures on other threads do not
// make it throw.
TEST_F(ErrorsTest, ReportsOfOtherThreadsAreNotTakenForOnesOwn) {
  // Enough rounds on both sides to make the failing and the succeeding calls likely to overlap.
  constexpr int kRounds = 2000;
  std::thread failing([] {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_THROW(Dict().Put("k", Object()), Error);
    }
  });
  int caught = 0;
  for (int i = 0; i < kRounds; ++i) {
    // Any Error here would have to come from the other thread, as putting and getting a number
    // under "k" is expected to succeed. It is counted instead of ending the test, so the failing
    // thread is still joined.
    try {
      Dict dict;
      dict.Put("k", 1);
      EXPECT_EQ(dict.Get("k").number(), 1.0);
    } catch (const Error&) {
      ++caught;
    }
  }
  // A std::thread destroyed while joinable terminates the program, and the session must outlast
  // the calls this thread makes.
  failing.join();
  EXPECT_EQ(caught, 0);
}

// SetUp has already opened a session, so a second one on the same broker is refused with
// std::logic_error. The last line checks that the refused attempt did not end the first session.
TEST_F(ErrorsTest, ASessionIsNeededAndThereIsOneAtATime) {
  EXPECT_THROW(Session(broker(), QEV_MODULE_FILE), std::logic_error);
  EXPECT_TRUE(Session::Alive());
}

// Uses plain TEST, without the fixture, because SetUp would open the very session that has to be
// absent.
TEST(SessionTest, HandlesNeedASession) {
  EXPECT_FALSE(Session::Alive());
  EXPECT_THROW(Number(1), std::logic_error);
}

// A constructor that throws runs no destructor, so the last check matters: the failed Session must
// not leave its broker behind as the current one.
TEST(SessionTest, AMissingModuleFileSaysWhy) {
  try {
    Session session("/nonexistent/libqevutils.so");
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.procedure(), "Session");
    EXPECT_NE(error.message().find("cannot load /nonexistent/libqevutils.so"),
              std::string::npos)
        << error.message();
  }
  EXPECT_EQ(qevhost::Broker::Current(), nullptr);
}

// Given no broker, the session brings one of its own, in fast mode. The dictionary is declared
// after the session and is therefore destroyed before it; the block ends both before the final
// checks.
TEST(SessionTest, AnOwnBrokerRunsTheModuleAndEndsWithIt) {
  {
    Session session(QEV_MODULE_FILE);
    ASSERT_NE(session.broker(), nullptr);
    EXPECT_EQ(session.broker()->mode(), qevhost::BrokerMode::kFast);
    Dict dict{{"a", 1}};
    EXPECT_EQ(dict.Find("a").number(), 1.0);
  }
  EXPECT_FALSE(Session::Alive());
  EXPECT_EQ(qevhost::Broker::Current(), nullptr);
}

}  // namespace
