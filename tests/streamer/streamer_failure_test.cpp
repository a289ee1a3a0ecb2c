/*
 * Drives writing and reading into failure: injected host faults, cut and random input, nesting
 * past 1000 levels, an object of no known kind and bad arguments. A failing call is expected to
 * answer an empty object, null or 0 instead of a partial result, although bytes already written
 * stay in the stream. Reports gather in the broker until they are taken or cleared, so the checks
 * of a report's text come right after the call that caused it.
 */
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qev/container.h"
#include "qev/stream.h"
#include "qevhost/broker.h"
#include "streamer/streamer_fixture.h"

namespace {

using qevhost::Facility;

class StreamerFailureTest : public StreamerTest {
 protected:
  // A dictionary with every readable kind, nested twice.
  static CPOSObject Sample() {
    // The string needs escapes for its quotes, its tab and its control byte, and the 90 data bytes
    // are written on three lines of 40, 40 and 10, so faults and cuts fall into each of these
    // paths.
    return Dict({{"n", Num(0.1)},
                 {"s", Str("a \"quoted\"\ttext\x01")},
                 {"u", Uni({0x41, 0x4E2D})},
                 {"b", Bin("img", std::string(90, '\x5a'))},
                 {"a", Arr({Num(1), Arr({}), Dict({{"k", Str("v")}})})}});
  }

  // Counts arrays, the innermost empty one included: a depth of 3 gives [[[]]]. It is built from
  // the inside out in a loop, so building takes no recursion here even at 100000 levels.
  static CPOSObject Nested(int depth) {
    CPOSObject object = Arr({});
    for (int i = 1; i < depth; ++i) object = Arr({object});
    return object;
  }
};

TEST_F(StreamerFailureTest, OutOfHostResourcesFailsCleanly) {
  const CPOSObject sample = Sample();
  const std::string bytes = Write(sample);
  ASSERT_FALSE(Read(bytes).IsEmpty());  // fills the caches of method tables
  broker().ClearReports();
  // Writing the module's own objects takes neither atoms nor containers.
  const std::pair<Facility, bool> kFacilities[] = {
      {Facility::kMemory, true},
      {Facility::kAtom, false},
      {Facility::kBuffer, true},
      {Facility::kContainer, false}};
  for (const auto& [facility, used_by_writing] : kFacilities) {
    int runs = RunWithEachFault(facility, [&] {
      // The stream is made inside the callback, so each run starts with an empty one and its
      // creation is exposed to the fault as well.
      qevhost::StreamRef stream = qevhost::StreamRef::Memory();
      bool ok = Serialize(stream, sample);
      // A run may go through without an injected fault and then succeed, so failure is demanded
      // only when one was injected.
      if (broker().faults_injected() > 0) {
        EXPECT_FALSE(ok) << "a fault reported as success";
        EXPECT_FALSE(broker().reports().empty());
      }
    });
    // More than one run shows that the facility was really used; for atoms and containers writing
    // gives no such guarantee.
    if (used_by_writing) {
      EXPECT_GT(runs, 1) << static_cast<int>(facility);
    }
    runs = RunWithEachFault(facility, [&] {
      CPOSObject object = Read(bytes);
      if (broker().faults_injected() > 0) {
        EXPECT_TRUE(object.IsEmpty()) << "a fault reported as success";
        EXPECT_FALSE(broker().reports().empty());
      }
    });
    EXPECT_GT(runs, 1) << static_cast<int>(facility);
    broker().ClearReports();
  }
}

TEST_F(StreamerFailureTest, NewStreamerOutOfHostResourcesFailsCleanly) {
  auto new_streamer = Published<POSStreamerNewPOSStreamerProc>(
      POS_STREAMER_INTERFACE, "NewPOSStreamer",
      "POSStreamerNewPOSStreamerProc");
  for (Facility facility : {Facility::kMemory, Facility::kContainer}) {
    RunWithEachFault(facility, [&] {
      qevhost::ContainerRef streamer(new_streamer());
      // The equality works both ways: no streamer after a fault, and a streamer whenever there was
      // none.
      EXPECT_EQ(!streamer, broker().faults_injected() > 0);
    });
  }
  // Only the latest of the reports gathered over both facilities is compared.
  EXPECT_EQ(TakeLastReport(), "bad allocation");
}

TEST_F(StreamerFailureTest, TruncatedStreamsFail) {
  const std::string bytes = Write(Sample());
  // Covers each proper prefix, from the empty stream through a cut header to the whole text
  // without its last byte. That byte closes the outer dictionary, so even the longest prefix is
  // incomplete.
  for (size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_TRUE(Read(bytes.substr(0, length)).IsEmpty()) << length;
  }
  EXPECT_FALSE(Read(bytes).IsEmpty());
}

TEST_F(StreamerFailureTest, GarbageNeverCrashesOrLeaks) {
  const std::string valid = Write(Sample());
  const std::string alphabet = "#\"`{}[]<>$\\ \n\t0123456789abcdefEe.+-\x01";
  std::mt19937 random(7);
  for (int i = 0; i < 4000; ++i) {
    std::string bytes;
    // Even rounds overwrite one to four bytes of a valid stream, header included. Odd rounds put
    // up to 119 characters behind an intact header, so that the reader gets past the version
    // check; three in four come from the characters of the format.
    if (i % 2 == 0) {
      bytes = valid;
      for (int n = 1 + random() % 4; n > 0; --n) {
        bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
      }
    } else {
      bytes = kHeader;
      for (int n = random() % 120; n > 0; --n) {
        bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                   : alphabet[random() % alphabet.size()];
      }
    }
    // The result is left unchecked, since a damaged stream may still be readable, for instance
    // when only a letter inside a string changed.
    Read(bytes);
  }
  broker().ClearReports();
}

TEST_F(StreamerFailureTest, NestingBeyondTheLimitFailsCleanly) {
  // No bracket is closed, so the report also shows that the limit strikes at level 1001, before
  // the end of the stream is noticed. With 1000 levels, further down, reading succeeds.
  EXPECT_TRUE(Read(kHeader + std::string(1001, '[')).IsEmpty());
  EXPECT_EQ(TakeLastReport(), "Exceeded max nesting depth");
  // Binary data nests through its type name and its byte count.
  for (const std::string& level :
       {std::string("<"), std::string("{"), std::string("{\"t\" ")}) {
    std::string bytes = kHeader;
    for (int i = 0; i < 100000; ++i) bytes += level;
    EXPECT_TRUE(Read(bytes).IsEmpty()) << level;
    EXPECT_EQ(TakeLastReport(), "Exceeded max nesting depth") << level;
  }
  EXPECT_FALSE(
      Read(kHeader + std::string(1000, '[') + std::string(1000, ']')).IsEmpty())
      << TakeLastReport();

  // Both depths stop at the same place and so leave the same size. After the header come 1001
  // brackets, 1000 line feeds and 1 + 2 + ... + 1000 = 500500 tabs, 502501 bytes in all.
  for (int depth : {1001, 100000}) {
    bool ok = true;
    std::string bytes = Write(Nested(depth), &ok);
    EXPECT_FALSE(ok) << depth;
    EXPECT_EQ(TakeLastReport(), "Exceeded max nesting depth") << depth;
    // Every level opened, down to the refused one, with the line feed and
    // indentation before each nested level.
    EXPECT_EQ(bytes.size(), sizeof(kHeader) - 1 + 1001 + 1000 + 1000 * 1001 / 2)
        << depth;
  }
}

TEST_F(StreamerFailureTest, ObjectsOfNoKnownKindCannotBeWritten) {
  auto new_full_container = broker().Find<QEVNewFullContainerProc>(
      QEV_CONTAINER_INTERFACE, "NewFullContainer", "QEVNewFullContainerV5Proc");
  qevhost::Atom impl_name("ForeignImpl");
  qevhost::Atom interface_name("POSObjectInterface");
  // Only the address matters, as the instance of the foreign container; being static, it stays
  // valid however long a handle keeps the container.
  static int instance;
  QEVContainer foreign = nullptr;
  ASSERT_EQ(new_full_container(&foreign, &instance, impl_name.get(), nullptr,
                               interface_name.get(), 0, 0, 0),
            nullptr);
  CPOSObject array = Arr({Num(1), CPOSObject(foreign)});
  bool ok = true;
  // The line feed and tab of the second element are written before its kind is determined, so they
  // remain in the output after the failure.
  EXPECT_EQ(Write(array, &ok), std::string(kHeader) + "[\n\t#1 \n\t");
  EXPECT_FALSE(ok);
  EXPECT_EQ(TakeLastReport(), "Cannot determine writing params");
}

TEST_F(StreamerFailureTest, BadArgumentsAreReported) {
  auto serialize = Published<POSStreamerSerializeProc>(
      POS_STREAMER_INTERFACE, "Serialize", "POSStreamerSerializeProc");
  auto deserialize = Published<POSStreamerDeserializeProc>(
      POS_STREAMER_INTERFACE, "Deserialize", "POSStreamerDeserializeProc");
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  CPOSObject number = Num(1);

  EXPECT_EQ(serialize(streamer(), stream.get(), nullptr, nullptr), 0);
  EXPECT_EQ(TakeLastReport(), "invalid container");
  EXPECT_EQ(serialize(streamer(), nullptr, number.Container(), nullptr), 0);
  EXPECT_EQ(TakeLastReport(), "invalid container");
  EXPECT_EQ(deserialize(streamer(), nullptr), nullptr);
  EXPECT_EQ(TakeLastReport(), "invalid container");
  // The second candidate is a valid container of the wrong kind, so a check for null alone would
  // not be enough.
  for (QEVContainer not_a_streamer :
       {static_cast<QEVContainer>(nullptr), number.Container()}) {
    EXPECT_EQ(
        serialize(not_a_streamer, stream.get(), number.Container(), nullptr),
        0);
    // Only the presence of a report is required here, not its text.
    EXPECT_NE(TakeLastReport(), "");
    EXPECT_EQ(deserialize(not_a_streamer, stream.get()), nullptr);
    EXPECT_NE(TakeLastReport(), "");
  }
  // The stream also took part in the call with a null object above, so this covers that call too.
  EXPECT_EQ(stream.ReadAll(), "") << "nothing written for a bad streamer";
}

}  // namespace
