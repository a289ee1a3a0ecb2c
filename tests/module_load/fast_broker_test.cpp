// The module loaded on a fast broker, as the examples and users' programs run
// it: property objects made from text, written to a memory stream, read back
// and compared, and nothing left alive once the module has terminated.
#include <gtest/gtest.h>

#include "qev/qev.h"
#include "qevhost/handles.h"
#include "qevhost/module.h"
#include "support/host_test.h"
#include "support/proc_table.h"

namespace {

// Each line makes a type that is constructed from a broker. The tests assert complete() before
// they call a procedure through it.
QEV_TEST_PROC_TABLE(Statics, POS_OBJECT_STATICS, POS_OBJECT_STATICS_METHODS);
QEV_TEST_PROC_TABLE(Streamer, POS_STREAMER_INTERFACE, POS_STREAMER_METHODS);
QEV_TEST_PROC_TABLE(Arrays, POS_ARRAY_INTERFACE, POS_ARRAY_METHODS);
QEV_TEST_PROC_TABLE(Numbers, POS_NUMBER_INTERFACE, POS_NUMBER_METHODS);

class FastBrokerModuleTest : public HostTest {
 protected:
  FastBrokerModuleTest() : HostTest(qevhost::BrokerMode::kFast) {}

  void SetUp() override {
    // Checked before the module is loaded: on another mode these tests would pass without having
    // tried the fast broker.
    ASSERT_EQ(broker().mode(), qevhost::BrokerMode::kFast);
    ASSERT_TRUE(module_.Load(QEV_MODULE_FILE)) << module_.error();
    ASSERT_TRUE(module_.Initialize(broker())) << module_.error();
  }

  void TearDown() override {
    // Comes before the base class's TearDown, so that the module has let go of what it holds in
    // the host by then.
    module_.Terminate();
    // front() is evaluated just when the expectation fails, which is when there is a first report
    // to show.
    EXPECT_TRUE(broker().reports().empty())
        << "first report: " << broker().reports().front();
    HostTest::TearDown();
  }

  // Destroyed before the HostTest part of the fixture, as members of a derived class are.
  qevhost::Module module_;
};

TEST_F(FastBrokerModuleTest, ObjectsRoundTripThroughAMemoryStream) {
  Statics statics(broker());
  Streamer streamer_procs(broker());
  ASSERT_TRUE(statics.complete() && streamer_procs.complete());
  const char* error_position = nullptr;
  qevhost::ContainerRef object(statics.CreateFromText(
      "< name (fast broker) sizes [ 1 2.5 -3e7 ] nested < deep [ a b ] > >",
      &error_position));
  ASSERT_NE(object.get(), nullptr) << "syntax error at " << error_position;
  qevhost::ContainerRef streamer(streamer_procs.NewPOSStreamer());
  ASSERT_NE(streamer.get(), nullptr);

  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  ASSERT_NE(stream.get(), nullptr);
  ASSERT_EQ(streamer_procs.Serialize(streamer.get(), stream.get(),
                                     object.get(), nullptr),
            1);
  // Writing leaves the position behind the text, and Deserialize reads from the current position.
  ASSERT_TRUE(stream.Rewind()) << stream.last_error();
  qevhost::ContainerRef read_back(
      streamer_procs.Deserialize(streamer.get(), stream.get()));
  ASSERT_NE(read_back.get(), nullptr);

  auto is_equal = reinterpret_cast<POSObjectIsEqualProc>(qevhost::GetMethod(
      object.get(), "IsEqual", "POSObjectIsEqualProc"));
  ASSERT_NE(is_equal, nullptr);
  EXPECT_EQ(is_equal(object.get(), read_back.get()), 1);
  // The references above are still held, so the counts cannot all be zero. This shows that a fast
  // broker keeps counts at all.
  EXPECT_FALSE(broker().live().AllZero());
}

TEST_F(FastBrokerModuleTest, ManyObjectsComeAndGo) {
  Arrays arrays(broker());
  Numbers numbers(broker());
  ASSERT_TRUE(arrays.complete() && numbers.complete());
  qevhost::ContainerRef array(arrays.NewPOSArray());
  constexpr int kCount = 10000;
  for (int i = 0; i < kCount; ++i) {
    // The new number is handed straight to the array, whose reference is the one that keeps it
    // alive.
    arrays.Append(array.get(), numbers.NewPOSNumber(i * 0.5));
  }
  ASSERT_EQ(arrays.Count(array.get()), static_cast<uint32_t>(kCount));
  // At least one container for each number. The array and whatever the module holds come on top,
  // hence no exact count.
  EXPECT_GE(broker().live().containers, kCount);
  // Runs from the end, over 9999, 9997 and so on down to 1, so that a removal shifts just the
  // elements already dealt with. Going upwards, the indexes still to come would name other
  // elements.
  for (int i = kCount - 1; i >= 0; i -= 2) arrays.Remove(array.get(), i);
  ASSERT_EQ(arrays.Count(array.get()), static_cast<uint32_t>(kCount / 2));
  for (int i = 0; i < kCount / 2; ++i) {
    // Slot i now holds the number that was at 2 * i, whose value is 2 * i * 0.5 = i. Slot 3, for
    // example, holds the old element 6, which is 3.0. Halves are exact in a double, so plain
    // equality will do.
    EXPECT_EQ(numbers.Get(arrays.GetAt(array.get(), i)), i * 1.0);
  }
}

}  // namespace
