// Fault injection: the n-th call from now, or every call from the n-th on.
#include <stdexcept>
#include <string>

#include "host_procs.h"
#include "qevhost/handles.h"
#include "support/host_test.h"

namespace {

using qevhost::Facility;
using qevhost::TakeError;

// Arms the broker's fault injection for a facility, then calls that facility through HostProcs and
// checks both the failing answers and the counters. FailNth spoils a single later call, while
// FailFrom keeps spoiling calls until ClearFaults. The broker holds the plans and counts, so the
// order of arming, calling and clearing decides what a test sees. The base class must come first,
// because p looks its procedures up in the broker that HostTest provides. The second fixture
// repeats the requests on a fast broker, which refuses them.
class FaultTest : public HostTest {
 protected:
  FaultTest() : p(broker()) {}
  HostProcs p;
};

TEST_F(FaultTest, FailsTheNthCallFromNow) {
  // This atom is made before the fault is armed, which shows that the 2 below counts from FailNth
  // and not from the broker's start.
  QEVAtom before = p.string.NewStringAtom("before");
  broker().FailNth(Facility::kAtom, 2);
  const int64_t calls = broker().calls(Facility::kAtom);
  QEVAtom first = p.string.NewStringAtom("a");
  QEVAtom second = p.string.NewStringAtom("b");
  QEVAtom third = p.string.NewStringAtom("c");
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  // The failed call is counted too: "a", "b" and "c" add 3, though just two atoms came back.
  EXPECT_EQ(broker().calls(Facility::kAtom), calls + 3);
  EXPECT_EQ(broker().faults_injected(), 1);
  broker().ClearFaults();
  EXPECT_EQ(broker().faults_injected(), 0);
  // The null result in second is left out; the other three each hold a reference of their own.
  for (QEVAtom atom : {before, first, third}) p.string.DeleteStringAtom(atom);
}

TEST_F(FaultTest, FailsEveryCallFromTheNthOn) {
  // The first Alloc is call 1 and succeeds. The Alloc and two Reallocs after it are calls 2 to 4
  // and fail, which gives the 3 faults counted below.
  broker().FailFrom(Facility::kMemory, 2);
  void* block = p.memory.Alloc(4);
  ASSERT_NE(block, nullptr);
  static_cast<char*>(block)[0] = 'k';
  EXPECT_EQ(p.memory.Alloc(4), nullptr);
  EXPECT_EQ(p.memory.Realloc(block, 400), nullptr);
  // Realloc of null acts as an allocation, and it is a fault point as well.
  EXPECT_EQ(p.memory.Realloc(nullptr, 4), nullptr);
  // A failed Realloc leaves the block as it was.
  EXPECT_EQ(p.memory.GetBlockSize(block), 4u);
  EXPECT_EQ(static_cast<char*>(block)[0], 'k');
  EXPECT_EQ(broker().faults_injected(), 3);
  // FailFrom stays in force, so without this the Realloc below would fail too.
  broker().ClearFaults();
  void* again = p.memory.Realloc(block, 400);
  ASSERT_NE(again, nullptr);
  // A successful Realloc takes over the old block, so just the new pointer is freed.
  p.memory.Free(again);
}

TEST_F(FaultTest, EachFacilityAnswersItsFailure) {
  // Made before its facility starts failing, because the buffer stream further down needs a real
  // buffer.
  QEVSharedBuff buffer = p.buffer.NewBuffer(8, 0, 0, 0);
  broker().FailFrom(Facility::kBuffer, 1);
  EXPECT_EQ(p.buffer.NewBuffer(8, 0, 0, 0), nullptr);

  broker().FailFrom(Facility::kContainer, 1);
  qevhost::Atom name("Impl");
  int destroyed = 0;
  // A non-null value that is not a container: finding null afterwards proves that the failing call
  // wrote the output.
  QEVContainer container = reinterpret_cast<QEVContainer>(&destroyed);
  qevhost::ErrorInfo info = TakeError(p.container.NewFullContainer(
      &container, &destroyed, name.get(),
      [](void* instance) { ++*static_cast<int*>(instance); }, name.get(), 0, 0,
      0));
  EXPECT_EQ(info.component, "ZOR");
  EXPECT_EQ(info.id, 1);
  EXPECT_EQ(container, nullptr);
  EXPECT_EQ(destroyed, 0) << "the caller still owns its instance";

  broker().FailFrom(Facility::kStreamFactory, 1);
  QEVStream stream = nullptr;
  // The table types this row as a plain QEVProc, so it needs the host's signature before it can be
  // called.
  auto buffer_stream = HostProcs::As<QEVHostNewPositionableBufferStreamProc>(
      p.factory.NewPositionableBufferStream);
  const std::string path = ::testing::TempDir() + "qevhost_fault_file";
  QEVError errors[] = {
      p.factory.NewPositionableMemoryStream(&stream),
      p.factory.NewPositionableFileStream(&stream, path.c_str(), "w"),
      buffer_stream(&stream, buffer),
  };
  for (QEVError error : errors) {
    info = TakeError(error);
    EXPECT_EQ(info.component, "ZOR");
    EXPECT_EQ(info.id, 1);
  }
  EXPECT_EQ(stream, nullptr);
  // One buffer, one container and three streams make 5: arming another facility does not restart
  // the count.
  EXPECT_EQ(broker().faults_injected(), 5);
  p.buffer.Release(buffer);
}

TEST_F(FaultTest, OutOfMemoryLoopsRunUntilNoFaultIsMet) {
  // An operation that needs three atoms and cleans up on every path.
  int completed = 0;
  const int runs = RunWithEachFault(Facility::kAtom, [&] {
    // The three constructors run even if an earlier atom failed, so a run makes three atom calls
    // whichever one is spoiled.
    qevhost::Atom a("one"), b("two"), c("three");
    if (a && b && c) ++completed;
  });
  // Runs 1 to 3 lose the first, second and third atom in turn; run 4 meets no fault, ends the loop
  // and is the one that completes.
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(completed, 1);
}

// A fast broker has no fault points: asking for a fault is refused loudly
// rather than silently never met, and the counters it does not keep answer 0.
class FastBrokerInstrumentationTest : public HostTest {
 protected:
  FastBrokerInstrumentationTest() : HostTest(qevhost::BrokerMode::kFast) {}
};

TEST_F(FastBrokerInstrumentationTest, RefusesFaultsAndAnswersZeroCounts) {
  EXPECT_THROW(broker().FailNth(Facility::kMemory, 1), std::logic_error);
  EXPECT_THROW(broker().FailFrom(Facility::kAtom, 1), std::logic_error);
  // Clearing is accepted on a fast broker, unlike arming.
  broker().ClearFaults();
  HostProcs p(broker());
  void* block = p.memory.Alloc(8);
  EXPECT_NE(block, nullptr);
  p.memory.Free(block);
  QEVAtom atom = p.string.NewStringAtom("counted nowhere");
  p.string.DeleteStringAtom(atom);
  EXPECT_EQ(broker().calls(Facility::kMemory), 0);
  EXPECT_EQ(broker().calls(Facility::kAtom), 0);
  EXPECT_EQ(broker().faults_injected(), 0);
  EXPECT_NE(broker().lookup()(QEV_MEMORY_INTERFACE, "Alloc", "QEVMemAllocProc"),
            nullptr);
  EXPECT_EQ(broker().lookup_calls(), 0);
  EXPECT_EQ(broker().dead_handle_uses(), 0);
}

}  // namespace
