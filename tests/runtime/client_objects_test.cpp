// Holders of host objects, the module's objects in containers, cached method
// tables and the lazy-termination list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "handles/object_vtabs.h"
#include "runtime/client_base.h"
#include "runtime/container_ref.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/memory_block.h"
#include "runtime/name_atoms.h"
#include "runtime/string_atom.h"
#include "runtime/vtab.h"
#include "runtime/vtab_lists.h"
#include "support/lookup_interposer.h"
#include "support/module_test.h"
#include "validator/validator_vtabs.h"

namespace {

using namespace QEV_T_MT;

class ClientObjectsTest : public ModuleTest {};

TEST_F(ClientObjectsTest, StringAtomsOfEqualTextShareTheirAddress) {
  CQEVStringAtom a("key");
  CQEVStringAtom b("key");
  CQEVStringAtom other("other");
  EXPECT_EQ(a.Text(), b.Text());
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a != other);
  EXPECT_STREQ(a.Text(), "key");
  // Three holders but two distinct texts, so two atoms join the ten that were live before.
  EXPECT_EQ(broker().live().atoms, 10 + 2);
}

// Follows one atom through the ways of holding it. Share and the copy each take a reference of
// their own, while Adopt takes over the one that NewStringAtom gave the caller, which is why
// nothing here releases the atom by hand.
TEST_F(ClientObjectsTest, StringAtomHoldersCountTheirReferences) {
  const int64_t before = broker().live().atoms;
  QEVAtom atom = HostString().NewStringAtom("owned");
  {
    CQEVStringAtom shared = CQEVStringAtom::Share(atom);
    CQEVStringAtom copy(shared);
    CQEVStringAtom adopted = CQEVStringAtom::Adopt(atom);
    EXPECT_EQ(copy.Atom(), atom);
  }
  EXPECT_EQ(broker().live().atoms, before);
  CQEVStringAtom empty;
  CQEVStringAtom emptyCopy(empty);
  EXPECT_TRUE(emptyCopy.IsEmpty());
  EXPECT_EQ(emptyCopy.Text(), nullptr);
  EXPECT_TRUE(CQEVStringAtom::Share(nullptr).IsEmpty());
}

TEST_F(ClientObjectsTest, HostAllocationsRaiseBadAllocWhenRefused) {
  // Refuses atoms from the next call on, until the faults are cleared.
  broker().FailFrom(qevhost::Facility::kAtom, 1);
  EXPECT_THROW(CQEVStringAtom("refused"), std::bad_alloc);
  broker().ClearFaults();
  broker().FailFrom(qevhost::Facility::kMemory, 1);
  EXPECT_THROW(CQEVMemoryBlock(16), std::bad_alloc);
  // The allocation throws before delete is reached; should it succeed against expectation, the
  // delete keeps the object from leaking.
  EXPECT_THROW(delete new CQEVClientBase, std::bad_alloc);
  // Created while memory is still being refused: a block of size zero doesn't throw and simply
  // holds null.
  CQEVMemoryBlock none(0);
  EXPECT_EQ(none.Get(), nullptr);
  broker().ClearFaults();
  CQEVMemoryBlock block(16);
  EXPECT_NE(block.Get(), nullptr);
  EXPECT_EQ(broker().live().memory_blocks, 2);  // with the name atoms
}

// Calls of the host's AddRef and Release procedures with no handle, made by
// the module initialised through an interposer that counts them.
struct NullHandleCalls {
  int containerAddRefs = 0;
  int containerReleases = 0;
  int errorReleases = 0;
  // Compares all three counters, so a case also fails on a call of a kind it didn't expect.
  bool operator==(const NullHandleCalls& o) const {
    return containerAddRefs == o.containerAddRefs &&
           containerReleases == o.containerReleases &&
           errorReleases == o.errorReleases;
  }
};
// Globals, because the counting procedures below are plain functions without a context argument.
// The real procedures must be stored before a counting one can run.
NullHandleCalls g_nullCalls;
QEVAddRefContainerProc g_realContainerAddRef = nullptr;
QEVReleaseContainerProc g_realContainerRelease = nullptr;
QEVErrorReleaseProc g_realErrorRelease = nullptr;

// Counts null handles and then forwards the call unchanged, so the host behaves as it would
// without the interposer.
int32_t QEV_CALL CountingContainerAddRef(QEVContainer container) {
  if (container == nullptr) ++g_nullCalls.containerAddRefs;
  return g_realContainerAddRef(container);
}
void QEV_CALL CountingContainerRelease(QEVContainer container) {
  if (container == nullptr) ++g_nullCalls.containerReleases;
  g_realContainerRelease(container);
}
void QEV_CALL CountingErrorRelease(QEVError error) {
  if (error == nullptr) ++g_nullCalls.errorReleases;
  g_realErrorRelease(error);
}

// Built on HostTest because the module has to be initialised here, through the interposer's
// lookup, and not by a fixture that uses the broker's own.
class NullHandleCallsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    interposer_.emplace(broker().lookup());
    // The real procedures are fetched first, then replaced, and the module is initialised last. In
    // another order the module could pick up the real procedures and go uncounted, or call a
    // counting one whose target is still null.
    g_realContainerAddRef = interposer_->Real<QEVAddRefContainerProc>(
        QEV_CONTAINER_INTERFACE, "AddRef", "QEVAddRefContainerV2Proc");
    g_realContainerRelease = interposer_->Real<QEVReleaseContainerProc>(
        QEV_CONTAINER_INTERFACE, "Release", "QEVReleaseContainerProc");
    g_realErrorRelease = interposer_->Real<QEVErrorReleaseProc>(
        QEV_ERROR_INTERFACE, "Release", "QEVErrorReleaseProc");
    interposer_->Replace(QEV_CONTAINER_INTERFACE, "AddRef",
                         CountingContainerAddRef);
    interposer_->Replace(QEV_CONTAINER_INTERFACE, "Release",
                         CountingContainerRelease);
    interposer_->Replace(QEV_ERROR_INTERFACE, "Release", CountingErrorRelease);
    ASSERT_EQ(QEVUtilsInitialize(LookupInterposer::lookup()), 1);
  }
  void TearDown() override {
    // The module goes first, since it was initialised through the interposer; the host goes last.
    QEVUtilsTerminate();
    interposer_.reset();
    HostTest::TearDown();
  }

 private:
  // Optional because it needs the broker's lookup, which is asked for after the host has been set
  // up.
  std::optional<LookupInterposer> interposer_;
};

// Empty holders still hand their (null) handle to the host: destructors
// release, a copy takes its reference, whatever they hold.
TEST_F(NullHandleCallsTest, EmptyHoldersStillCallTheHost) {
  const struct {
    const char* name;
    void (*use)();
    NullHandleCalls expected;
  } kCases[] = {
      {"empty error destroyed", [] { CQEVError empty; }, {0, 0, 1}},
      {"empty reference destroyed", [] { CQEVContainerRef empty; }, {0, 1, 0}},
      {"empty reference copied",
       [] {
         CQEVContainerRef empty;
         // One AddRef for the copy and one Release from each of the two destructors, which gives
         // the expected 1 and 2.
         CQEVContainerRef copy(empty);
       },
       {1, 2, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Initialisation and the earlier cases may have counted calls, so each case starts from zero.
    g_nullCalls = {};
    // The holders are locals of the lambda, so their destructors have run by the time it returns.
    c.use();
    EXPECT_TRUE(g_nullCalls == c.expected)
        << g_nullCalls.containerAddRefs << " " << g_nullCalls.containerReleases
        << " " << g_nullCalls.errorReleases;
  }
}

// A library object in a container of its own, as the subsystems make them.
struct Instance : CQEVClientBase {
  // A recognisable value that shows a pointer found through the container really leads to this
  // object.
  int value = 42;
};

// The container knows its instance as a bare pointer, so the cast must name the exact type that
// NewContainer allocated.
void QEV_CALL DestroyInstance(void* instance) {
  delete static_cast<Instance*>(instance);
}

constexpr char kVTabIface[] = "TestVTabInterface";
// Two rows, so a complete fill costs two host lookups. The call counts in the tests below
// therefore rise in steps of two.
const QEVProcName kVTabRows[] = {{"First", "TestFirstProc"},
                                 {"Second", "TestSecondProc"}};

// Empty bodies: these serve as addresses to register and to find again in the slots.
void QEV_CALL First() {}
void QEV_CALL Second() {}

// The fill callback handed to GetVTab, which calls it when a table is new or out of date and
// answers null if a row was missing.
bool FillTestRows(QEVContainer container, QEVProcSlot* slots) {
  return FillVTabRows(container, kVTabRows, std::size(kVTabRows), slots);
}

class ContainerTest : public ClientObjectsTest {
 protected:
  void SetUp() override {
    ClientObjectsTest::SetUp();
    broker().Register(kVTabIface, "First", "TestFirstProc", First);
    broker().Register(kVTabIface, "Second", "TestSecondProc", Second);
  }
  // Deleting a node also unlinks it from the list, which is what ends the loop. The nodes go
  // before the base class takes the module down.
  void TearDown() override {
    while (list_.first != nullptr) delete list_.first;
    broker().Unregister(kVTabIface);
    ClientObjectsTest::TearDown();
  }

  // A new container (no reference) of the test interface holding a new
  // Instance under the property-object implementation name.
  QEVContainer NewContainer(const char* iface = kVTabIface) {
    CQEVStringAtom ifaceName(iface);
    QEVContainer container = nullptr;
    // A host error becomes an exception here, so the container returned is a valid one.
    ThrowIfError(HostContainer().NewFullContainer(
        &container, new Instance, NameAtoms().pos_object_impl.Atom(),
        DestroyInstance, ifaceName.Atom(), 0, 0, 0));
    return container;
  }

  // Sized for the two rows that FillTestRows writes.
  QEVVTabList list_{2};
};

TEST_F(ContainerTest, ContainerRefHoldsOneReference) {
  {
    CQEVContainerRef ref(NewContainer());
    CQEVContainerRef copy(ref);
    // The move hands over the copy's reference, leaving it empty. Three holders were made, yet a
    // single container exists, and it is gone once the scope ends.
    CQEVContainerRef moved(std::move(copy));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(moved.Get(), ref.Get());
    EXPECT_EQ(broker().live().containers, 1);
  }
  EXPECT_EQ(broker().live().containers, 0);
}

TEST_F(ContainerTest, ContainerRefRefusesNullButCopiesEmpty) {
  try {
    CQEVContainerRef ref(nullptr);
    ADD_FAILURE() << "attached a null container";
  } catch (const CQEVError& error) {
    EXPECT_STREQ(error.what(), "invalid container");
    EXPECT_TRUE(error.IsError("", 0));
  }
  CQEVContainerRef held(NewContainer());
  // Attach gives up the old reference before it refuses null. The holder is therefore empty
  // afterwards, and its container, which had no other reference, is destroyed.
  EXPECT_THROW(held.Attach(nullptr), CQEVError);
  EXPECT_TRUE(held.IsEmpty());
  EXPECT_EQ(broker().live().containers, 0);
  CQEVContainerRef empty;
  CQEVContainerRef copy(empty);
  EXPECT_TRUE(copy.IsEmpty());
}

TEST_F(ContainerTest, FindImplementationUsesThePrimaryInstance) {
  CQEVContainerRef ref(NewContainer());
  void* found = FindImplementation(ref.Get(), NameAtoms().pos_object_impl);
  // Fatal, because the next line reads through the pointer.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(static_cast<Instance*>(found)->value, 42);
  // Another kind's name, or no container, goes to NGetInstance and raises
  // its error.
  EXPECT_THROW(FindImplementation(ref.Get(), NameAtoms().pos_streamer_impl),
               CQEVError);
  EXPECT_THROW(FindImplementation(nullptr, NameAtoms().pos_object_impl),
               CQEVError);
}

TEST_F(ContainerTest, ContainersOfOneSignatureShareOneTable) {
  CQEVContainerRef a(NewContainer());
  CQEVContainerRef b(NewContainer());
  // Leaves out the host lookups made so far, so the counts below are those of the table fills.
  broker().ResetCallCounts();
  QEVProcSlot* slots = GetVTab(list_, a.Get(), FillTestRows);
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(LoadSlot(slots[0]), reinterpret_cast<QEVProc>(First));
  EXPECT_EQ(LoadSlot(slots[1]), reinterpret_cast<QEVProc>(Second));
  EXPECT_EQ(broker().get_method_calls(), 2);
  // The second container has the same signature, so it gets the same slots without another host
  // lookup.
  EXPECT_EQ(GetVTab(list_, b.Get(), FillTestRows), slots);
  EXPECT_EQ(broker().get_method_calls(), 2);
  EXPECT_EQ(list_.count, 1u);
  // After any unregistration every row is fetched again, into the same node.
  broker().Unregister("SomeOtherInterface");
  // The slots keep their address across a refill, so a pointer to them obtained earlier still
  // points into the list's node.
  EXPECT_EQ(GetVTab(list_, b.Get(), FillTestRows), slots);
  EXPECT_EQ(broker().get_method_calls(), 4);
}

TEST_F(ContainerTest, AnIncompleteTableStaysIncompleteUntilTheCounterMoves) {
  broker().WithholdRow(kVTabIface, "Second");
  CQEVContainerRef ref(NewContainer());
  broker().ResetCallCounts();
  EXPECT_EQ(GetVTab(list_, ref.Get(), FillTestRows), nullptr);
  // Both rows are asked for even though one is withheld. The failed result is remembered, so the
  // second lookup answers null without asking the host again.
  EXPECT_EQ(broker().get_method_calls(), 2);
  EXPECT_EQ(GetVTab(list_, ref.Get(), FillTestRows), nullptr);
  EXPECT_EQ(broker().get_method_calls(), 2);
  broker().ClearWithholding();
  // Making the row available again doesn't move the counter by itself. Unregistering an unrelated
  // interface does, and that makes the list try once more.
  broker().Unregister("SomeOtherInterface");
  EXPECT_NE(GetVTab(list_, ref.Get(), FillTestRows), nullptr);
  EXPECT_EQ(list_.count, 1u);
}

// The list answers its published nodes without the lock; that answer must
// follow the counter, alternate signatures and deleted nodes exactly as the
// locked lookup does.
TEST_F(ContainerTest, TheUnlockedAnswerFollowsTheCounterAndItsSignature) {
  broker().Register("TestOtherInterface", "First", "TestFirstProc", First);
  broker().Register("TestOtherInterface", "Second", "TestSecondProc", Second);
  CQEVContainerRef a(NewContainer());
  CQEVContainerRef other(NewContainer("TestOtherInterface"));
  broker().ResetCallCounts();
  QEVProcSlot* slots = GetVTab(list_, a.Get(), FillTestRows);
  ASSERT_NE(slots, nullptr);
  // The published node is the one that lookups may read without taking the lock.
  EXPECT_EQ(list_.published.load(), list_.first);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetVTab(list_, a.Get(), FillTestRows), slots);
  }
  EXPECT_EQ(broker().get_method_calls(), 2);

  // Another signature in between: its own node, then back to the first.
  QEVProcSlot* otherSlots = GetVTab(list_, other.Get(), FillTestRows);
  ASSERT_NE(otherSlots, nullptr);
  EXPECT_NE(otherSlots, slots);
  EXPECT_EQ(GetVTab(list_, a.Get(), FillTestRows), slots);
  EXPECT_EQ(GetVTab(list_, other.Get(), FillTestRows), otherSlots);
  // Two fills of two rows each. Switching back and forth between the signatures costs no further
  // lookups.
  EXPECT_EQ(broker().get_method_calls(), 4);

  // A node is refilled once the counter moves.
  broker().Unregister("SomeOtherInterface");
  EXPECT_EQ(GetVTab(list_, other.Get(), FillTestRows), otherSlots);
  // Just the node that was used is refilled, so the count rises from 4 to 6 although both tables
  // are out of date.
  EXPECT_EQ(broker().get_method_calls(), 6);
  EXPECT_EQ(GetVTab(list_, other.Get(), FillTestRows), otherSlots);
  EXPECT_EQ(broker().get_method_calls(), 6);

  // A refill that comes out incomplete is not answered without the lock.
  broker().WithholdRow("TestOtherInterface", "Second");
  broker().Unregister("SomeOtherInterface");
  EXPECT_EQ(GetVTab(list_, other.Get(), FillTestRows), nullptr);
  EXPECT_EQ(GetVTab(list_, other.Get(), FillTestRows), nullptr);
  // One failed refill for two null answers, 6 + 2 = 8.
  EXPECT_EQ(broker().get_method_calls(), 8);
  // The first signature's node is stale too and is refilled at its use.
  EXPECT_EQ(GetVTab(list_, a.Get(), FillTestRows), slots);
  // Two unregistrations have passed since this table was last filled, and a single refill covers
  // both: 8 + 2 = 10.
  EXPECT_EQ(broker().get_method_calls(), 10);
  broker().ClearWithholding();

  // A deleted node is forgotten: the next lookup makes a new one.
  while (list_.first != nullptr) delete list_.first;
  // The published pointer must be cleared along with the node, or an unlocked lookup would read
  // freed memory.
  EXPECT_EQ(list_.published.load(), nullptr);
  EXPECT_NE(GetVTab(list_, a.Get(), FillTestRows), nullptr);
  EXPECT_EQ(broker().get_method_calls(), 12);
  EXPECT_EQ(list_.count, 1u);
  broker().Unregister("TestOtherInterface");
}

TEST_F(ContainerTest, ConcurrentLookupsMakeOneNodePerSignature) {
  broker().Register("TestOtherInterface", "First", "TestFirstProc", First);
  broker().Register("TestOtherInterface", "Second", "TestSecondProc", Second);
  CQEVContainerRef containers[] = {
      CQEVContainerRef(NewContainer()),
      CQEVContainerRef(NewContainer("TestOtherInterface"))};
  std::atomic<int> incomplete{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // Even and odd threads start on different signatures and then alternate, so both nodes are
        // requested at the same time from the start.
        QEVContainer container = containers[(t + i) % 2].Get();
        // Both interfaces stay registered throughout, so a null answer would mean that a thread
        // saw a table while it was being refilled.
        if (GetVTab(list_, container, FillTestRows) == nullptr) ++incomplete;
        // The first thread moves the counter at rounds 0, 100, 200, 300 and 400, which forces
        // refills while the other threads are looking up.
        if (i % 100 == 0 && t == 0) broker().Unregister("SomeOtherInterface");
      }
    });
  }
  // The threads use locals by reference and change the list, so they must finish before the
  // results are read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(incomplete.load(), 0);
  EXPECT_EQ(list_.count, 2u);
  broker().Unregister("TestOtherInterface");
}

// Current tables are answered without the list's lock, also when lookups
// alternate between signatures: they go on while another thread holds it.
TEST_F(ContainerTest, CurrentTablesOfEverySignatureNeedNoLock) {
  broker().Register("TestOtherInterface", "First", "TestFirstProc", First);
  broker().Register("TestOtherInterface", "Second", "TestSecondProc", Second);
  CQEVContainerRef a(NewContainer());
  CQEVContainerRef other(NewContainer("TestOtherInterface"));
  // Both tables are filled before the lock is taken; a first lookup would have to add a node.
  QEVProcSlot* slots = GetVTab(list_, a.Get(), FillTestRows);
  QEVProcSlot* otherSlots = GetVTab(list_, other.Get(), FillTestRows);
  ASSERT_TRUE(slots != nullptr && otherSlots != nullptr);
  // Declared outside the locked scope because the future of std::async waits for its task when
  // destroyed. Inside it, a task stuck on the lock would hang the test; here the lock is released
  // first.
  std::future<bool> answers;
  bool answeredAtOnce = false;
  {
    qev_platform::LockGuard held(list_.lock);
    answers = std::async(std::launch::async, [&] {
      bool same = true;
      for (int i = 0; i < 4; ++i) {
        same = same && GetVTab(list_, a.Get(), FillTestRows) == slots &&
               GetVTab(list_, other.Get(), FillTestRows) == otherSlots;
      }
      return same;
    });
    // Ten seconds is an upper limit. A task that doesn't need the lock ends the wait as soon as it
    // finishes.
    answeredAtOnce =
        answers.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  EXPECT_TRUE(answeredAtOnce) << "a current table waited for the list's lock";
  EXPECT_TRUE(answers.get());
  broker().Unregister("TestOtherInterface");
}

// The signature is checked before the list's lock is taken: a lookup for no
// container fails at once even while another thread holds the lock.
TEST_F(ContainerTest, TablesNeedASignature) {
  // Outside the locked scope for the same reason as in the test above: a lookup stuck on the lock
  // can finish once the scope ends.
  std::future<std::string> failure;
  bool failedAtOnce = false;
  {
    qev_platform::LockGuard held(list_.lock);
    failure = std::async(std::launch::async, [&]() -> std::string {
      try {
        GetVTab(list_, nullptr, FillTestRows);
      } catch (const CQEVError& error) {
        return error.IsError("", 0) ? error.what() : "another error";
      }
      return "a table for no container";
    });
    failedAtOnce =
        failure.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  EXPECT_TRUE(failedAtOnce) << "the lookup waited for the list's lock";
  EXPECT_EQ(failure.get(), "couldn't get signature");
  // The failed lookup must not leave a node behind.
  EXPECT_EQ(list_.first, nullptr);
}

// A lookup either succeeds or throws with the list still empty. After a success the nodes are
// deleted, so the next round has to build its node from nothing and meets the fault on that path.
TEST_F(ContainerTest, OutOfMemoryLeavesNoNode) {
  CQEVContainerRef ref(NewContainer());
  for (qevhost::Facility facility :
       {qevhost::Facility::kMemory, qevhost::Facility::kAtom}) {
    RunWithEachFault(facility, [&] {
      try {
        EXPECT_NE(GetVTab(list_, ref.Get(), FillTestRows), nullptr);
        while (list_.first != nullptr) delete list_.first;
      } catch (const std::bad_alloc&) {
        EXPECT_EQ(list_.first, nullptr);
      }
    });
  }
}

TEST_F(ClientObjectsTest, LazyTerminationRunsTheTerminatorsInReverseOrder) {
  // The expected order from the head of the list. The test walks the list and compares types; it
  // doesn't run the terminators.
  const std::type_info* expected[] = {&typeid(CPOSValidatorTerminate),
                                      &typeid(CPOSObjectTerminate),
                                      &typeid(CQEVPositionableStreamTerminate),
                                      &typeid(CQEVRewindableStreamTerminate),
                                      &typeid(CQEVSimpleStreamTerminate)};
  LazyTerminate* element = LazyTerminateList().first;
  for (const std::type_info* type : expected) {
    ASSERT_NE(element, nullptr);
    // Gives the dynamic type of the element, so the elements are told apart by class although the
    // pointer type is the same.
    EXPECT_EQ(typeid(*element), *type);
    element = element->Next();
  }
  // The walk must end exactly here, so an additional terminator fails the test just as a missing
  // one does.
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(LazyTerminateList().count, 5u);
  EXPECT_EQ(PropertyObjectVTabs().method_count, 2u);
  EXPECT_EQ(ValidatorVTabs().method_count, 1u);
  EXPECT_EQ(PositionableStreamVTabs().method_count, 3u);
}

}  // namespace
