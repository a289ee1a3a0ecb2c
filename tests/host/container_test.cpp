// Containers: reference counting and destruction, the primary-instance
// record, instances, GetMethod through the registry, and the dead-handle
// detector.
#include <cstring>
#include <functional>
#include <vector>

#include "host_procs.h"
#include "qevhost/handles.h"
#include "support/host_test.h"

namespace {

using qevhost::Atom;
using qevhost::TakeError;

class ContainerFixture : public HostTest {
 protected:
  // `p` reads its procedures from broker(), which the HostTest base has set up by the time members
  // are initialized.
  explicit ContainerFixture(qevhost::BrokerMode mode)
      : HostTest(mode), p(broker()) {}

  // A container of interface `iface` whose instance records its destruction.
  QEVContainer Make(const char* impl, const char* iface, int* destroyed) {
    // Both atoms are released when Make returns, so the container has to keep what it needs of
    // them. It comes back with a reference count of 0, and the caller must release it. `destroyed`
    // must outlive it.
    Atom impl_atom(impl), iface_atom(iface);
    QEVContainer container = nullptr;
    EXPECT_EQ(
        p.container.NewFullContainer(&container, destroyed, impl_atom.get(),
                                     &CountDestroy, iface_atom.get(), 0, 0, 0),
        nullptr);
    return container;
  }

  // The instance is the test's own counter, so destroying means adding one. Containers that share
  // a counter add up in it.
  static void QEV_CALL CountDestroy(void* instance) {
    ++*static_cast<int*>(instance);
  }

  // The offset is in bytes from the handle, hence the char pointer. The reference points into the
  // container and is good only while that lives.
  const QEVPrimaryInstanceRecord& Primary(QEVContainer container) {
    return *reinterpret_cast<const QEVPrimaryInstanceRecord*>(
        reinterpret_cast<const char*>(container) +
        p.container.GetOffsetToPrimaryInstance());
  }

  HostProcs p;
};

// The containers' behaviour, on both modes.
class ContainerTest : public ContainerFixture,
                      public ::testing::WithParamInterface<qevhost::BrokerMode> {
 protected:
  // GetParam is static, so it may be called here before the WithParamInterface base is
  // constructed.
  ContainerTest() : ContainerFixture(GetParam()) {}
};

// Runs each TEST_P below once for each broker mode, so what they expect must hold in both.
INSTANTIATE_TEST_SUITE_P(BothModes, ContainerTest, kBothBrokerModes,
                         BrokerModeName);

// What only the instrumentation of a checked broker shows.
class CheckedContainerTest : public ContainerFixture {
 protected:
  CheckedContainerTest() : ContainerFixture(qevhost::BrokerMode::kChecked) {}
};

// Follows the count through 0, 1, 2 and back. Reaching 0 by DecrementWithoutDelete leaves the
// container alive, while Release from 1 destroys it together with its instance.
TEST_P(ContainerTest, LastReleaseDestroysWithTheInstance) {
  int destroyed = 0;
  QEVContainer c = Make("Impl", "Iface", &destroyed);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(broker().live().containers, 1);
  EXPECT_EQ(qevhost::RefCount(c), 0);
  EXPECT_EQ(p.container.AddRef(c), 1);
  EXPECT_EQ(p.container.AddRef(c), 2);
  p.container.DecrementWithoutDelete(c);
  p.container.DecrementWithoutDelete(c);
  EXPECT_EQ(qevhost::RefCount(c), 0);
  EXPECT_EQ(destroyed, 0);
  // Decrementing at 0 changes nothing; AddRef revives it.
  p.container.DecrementWithoutDelete(c);
  EXPECT_EQ(p.container.AddRef(c), 1);
  EXPECT_EQ(p.container.AddRef(c), 2);
  p.container.Release(c);
  EXPECT_EQ(destroyed, 0);
  p.container.Release(c);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(broker().live().containers, 0);
  // Null handles are accepted: Release and DecrementWithoutDelete ignore them, and AddRef answers
  // 0.
  p.container.Release(nullptr);
  p.container.DecrementWithoutDelete(nullptr);
  EXPECT_EQ(p.container.AddRef(nullptr), 0);
}

TEST_P(ContainerTest, PrimaryRecordHoldsAtomTextsAndInstance) {
  int destroyed = 0;
  QEVContainer c = Make("POSObjectImpl", "POSObjectInterface", &destroyed);
  // New atoms for the same names, made after those in Make are gone, must give the very texts that
  // the record holds.
  Atom impl("POSObjectImpl"), iface("POSObjectInterface");
  const QEVPrimaryInstanceRecord& record = Primary(c);
  EXPECT_EQ(record.implName, impl.text());
  EXPECT_EQ(record.signature, iface.text());
  EXPECT_EQ(record.instance, &destroyed);
  auto get_signature =
      HostProcs::As<QEVHostGetSignatureProc>(p.container.GetSignature);
  EXPECT_EQ(get_signature(c), iface.text());
  EXPECT_EQ(p.container.AddRef(c), 1);
  p.container.Release(c);
}

TEST_P(ContainerTest, NGetInstanceAnswersAnErrorWheneverNoInstanceComes) {
  int destroyed = 0;
  QEVContainer c = Make("Impl", "Iface", &destroyed);
  Atom impl("Impl"), other("Other");
  // Its own address is a handy non-null value. It is set again before each failing call, so that
  // the null found afterwards must come from NGetInstance.
  void* out = &out;
  EXPECT_EQ(p.container.NGetInstance(&out, c, impl.get()), nullptr);
  EXPECT_EQ(out, &destroyed);

  // One failing call each for an unknown name, a null container and a null name. The message is
  // searched for as a part of the text, so wording around it may change.
  struct Case {
    QEVContainer container;
    QEVAtom name;
    const char* message;
  } cases[] = {
      {c, other.get(), "no instance named 'Other'"},
      {nullptr, impl.get(), "null container"},
      {c, nullptr, "null implementation name"},
  };
  for (const Case& t : cases) {
    out = &out;
    qevhost::ErrorInfo info =
        TakeError(p.container.NGetInstance(&out, t.container, t.name));
    EXPECT_TRUE(info.is_error) << t.message;
    EXPECT_NE(info.message.find(t.message), std::string::npos) << info.message;
    EXPECT_EQ(out, nullptr);
  }
  qevhost::Release(c);
}

TEST_P(ContainerTest, RegisteredInstancesAreFoundAndDestroyed) {
  int destroyed = 0, extra_destroyed = 0;
  QEVContainer c = Make("Impl", "Iface", &destroyed);
  Atom extra("Extra"), impl("Impl");
  auto register_instance =
      HostProcs::As<QEVHostRegisterInstanceProc>(p.container.RegisterInstance);
  EXPECT_EQ(register_instance(c, extra.get(), &extra_destroyed, &CountDestroy),
            nullptr);
  // A name already present is refused.
  EXPECT_TRUE(
      TakeError(register_instance(c, impl.get(), nullptr, nullptr)).is_error);
  // `extra_destroyed` was registered under its own name, so NGetInstance finds it just as it finds
  // the primary instance.
  void* out = nullptr;
  EXPECT_EQ(p.container.NGetInstance(&out, c, extra.get()), nullptr);
  EXPECT_EQ(out, &extra_destroyed);
  auto get_instance =
      HostProcs::As<QEVHostGetInstanceProc>(p.container.GetInstance);
  // GetInstance has no error to answer: it returns the instance itself, or null for a name that
  // isn't there.
  EXPECT_EQ(get_instance(c, impl.get()), &destroyed);
  Atom missing("Missing");
  EXPECT_EQ(get_instance(c, missing.get()), nullptr);
  // The temporary takes the count from 0 to 1 and back at the end of the statement, which destroys
  // the container. With parentheses instead of braces this would declare a variable named `c`.
  // Both instances must then have been destroyed, each by its own procedure.
  qevhost::ContainerRef{c};
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(extra_destroyed, 1);
}

// The clone points to the same instance and holds one reference to its source, which takes the
// source from 0 to 1.
TEST_P(ContainerTest, CloneSharesInstancesAndKeepsTheSourceAlive) {
  int destroyed = 0;
  QEVContainer source = Make("Impl", "Iface", &destroyed);
  auto clone_container =
      HostProcs::As<QEVHostCloneContainerProc>(p.container.CloneContainer);
  QEVContainer clone = nullptr;
  ASSERT_EQ(clone_container(&clone, source), nullptr);
  EXPECT_EQ(Primary(clone).signature, Primary(source).signature);
  EXPECT_EQ(Primary(clone).instance, &destroyed);
  EXPECT_EQ(qevhost::RefCount(source), 1);
  {
    // Counts to 2 and falls back to 1 at the end of the scope. Had the clone taken no reference,
    // this would destroy the source.
    qevhost::ContainerRef held(source);
    EXPECT_EQ(qevhost::RefCount(source), 2);
  }
  EXPECT_EQ(destroyed, 0);  // the clone's reference keeps the source
  // Destroying the clone gives up its reference, the source goes from 1 to 0, and the shared
  // instance is destroyed once, not twice.
  qevhost::ContainerRef{clone};
  EXPECT_EQ(destroyed, 1);
}

// With a count of 1 the call answers 0 and destroys nothing. DecrementWithoutDelete then brings
// the count to 0 without destroying, and the second call answers 1 and runs the destroy procedure.
TEST_P(ContainerTest, DeleteUnownedDestroysOnlyUnheldContainers) {
  int destroyed = 0;
  QEVContainer c = Make("Impl", "Iface", &destroyed);
  auto delete_unowned = HostProcs::As<QEVHostDeleteUnownedContainerProc>(
      p.container.DeleteUnownedContainer);
  p.container.AddRef(c);
  EXPECT_EQ(delete_unowned(c), 0);
  p.container.DecrementWithoutDelete(c);
  EXPECT_EQ(delete_unowned(c), 1);
  EXPECT_EQ(destroyed, 1);
}

// Adds 2 where CountDestroy adds 1, so the final number tells which of them ran: 0 stands for
// neither.
void QEV_CALL CountTwice(void* instance) { *static_cast<int*>(instance) += 2; }

// Containers of one implementation name with different destroy procedures, or
// none, or without a name: each runs its own.
TEST_P(ContainerTest, EachContainerRunsItsOwnDestroyProcedure) {
  Atom impl("Impl"), iface("Iface");
  // "Impl" comes first with CountDestroy, then with CountTwice, with none, and with CountDestroy
  // again. A procedure remembered by implementation name alone would give a wrong number in at
  // least one of these.
  struct Case {
    QEVAtom impl;
    QEVReleaseProc destroy;
    int expected;
  } cases[] = {
      {impl.get(), &CountDestroy, 1}, {impl.get(), &CountTwice, 2},
      {impl.get(), nullptr, 0},       {nullptr, &CountTwice, 2},
      {impl.get(), &CountDestroy, 1}, {nullptr, nullptr, 0},
  };
  // Sized before the loop because each container keeps the address of its element; growing the
  // vector later could move them.
  std::vector<int> destroyed(std::size(cases), 0);
  std::vector<QEVContainer> made;
  // All containers are made before the first is released, so those with equal names are alive
  // together.
  for (size_t i = 0; i < std::size(cases); ++i) {
    QEVContainer c = nullptr;
    ASSERT_EQ(p.container.NewFullContainer(&c, &destroyed[i], cases[i].impl,
                                           cases[i].destroy, iface.get(), 0,
                                           0, 0),
              nullptr);
    made.push_back(c);
  }
  for (QEVContainer c : made) qevhost::ContainerRef{c};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(destroyed[i], cases[i].expected) << "case " << i;
  }
}

void QEV_CALL MethodOne() {}
void QEV_CALL MethodTwo() {}

// The registry is searched under the container's interface name, not its implementation name, so
// "ImplA" and "ImplB" both get MethodOne.
TEST_F(CheckedContainerTest, GetMethodResolvesUnderTheSignature) {
  broker().Register("Iface", "One", "IfaceOneProc", &MethodOne);
  broker().Register("Iface", "Two", "IfaceTwoProc", &MethodTwo);
  // A decoy with the same method and type. Getting MethodTwo for "One" would mean that the
  // interface had been left out of the search.
  broker().Register("Other", "One", "IfaceOneProc", &MethodTwo);
  int destroyed = 0;
  QEVContainer a = Make("ImplA", "Iface", &destroyed);
  QEVContainer b = Make("ImplB", "Iface", &destroyed);
  Atom one("One"), one_type("IfaceOneProc"), two_type("IfaceTwoProc");
  broker().ResetCallCounts();
  for (QEVContainer c : {a, b}) {
    // Starts as a non-null value, so the result can't be a leftover. After the first call it holds
    // MethodOne, which the failed second one must clear.
    QEVProc proc = reinterpret_cast<QEVProc>(&proc);
    EXPECT_EQ(p.container.GetMethod(&proc, c, one.get(), one_type.get(), 0),
              nullptr);
    EXPECT_EQ(proc, reinterpret_cast<QEVProc>(&MethodOne));
    // The method and the procedure type must both match.
    EXPECT_EQ(p.container.GetMethod(&proc, c, one.get(), two_type.get(), 0),
              nullptr);
    EXPECT_EQ(proc, nullptr);
  }
  // Two containers with two calls each, counted from the reset above; the call that found no
  // procedure is included.
  EXPECT_EQ(broker().get_method_calls(), 4);
  // GetMethod obeys the withholding too. A method that isn't found is no error: the answer is null
  // and `proc` is null. Only the null container below gives an error.
  broker().WithholdRow("Iface", "One");
  QEVProc proc = nullptr;
  EXPECT_EQ(p.container.GetMethod(&proc, a, one.get(), one_type.get(), 0),
            nullptr);
  EXPECT_EQ(proc, nullptr);
  EXPECT_TRUE(TakeError(p.container.GetMethod(&proc, nullptr, one.get(),
                                              one_type.get(), 0))
                  .is_error);
  qevhost::Release(a);
  qevhost::Release(b);
  EXPECT_EQ(destroyed, 2);
}

// Uses handles whose object is gone, or that were never handles. Each call must answer failure or
// do nothing, and each adds one to the broker's count of such uses.
TEST_F(CheckedContainerTest, DeadHandlesAreDetectedNotFollowed) {
  int destroyed = 0;
  QEVContainer c = Make("Impl", "Iface", &destroyed);
  qevhost::Release(c);
  ASSERT_EQ(destroyed, 1);
  Atom method("M"), type("T");
  // Taken from an atom that is released at the end of the inner scope, so the handle is dead when
  // it is used below.
  QEVAtom dead_atom;
  {
    Atom gone("gone");
    dead_atom = gone.get();
  }
  // The false handle points at the fifth element, so the memory just before and after it still
  // belongs to the array.
  int not_a_handle[16] = {};
  QEVContainer foreign = reinterpret_cast<QEVContainer>(&not_a_handle[4]);

  EXPECT_EQ(p.container.AddRef(c), 0);
  EXPECT_EQ(p.container.AddRef(foreign), 0);
  p.container.Release(c);
  p.container.DecrementWithoutDelete(foreign);
  QEVProc proc = nullptr;
  EXPECT_TRUE(
      TakeError(p.container.GetMethod(&proc, c, method.get(), type.get(), 0))
          .is_error);
  void* out = nullptr;
  EXPECT_TRUE(TakeError(p.container.NGetInstance(&out, foreign, method.get()))
                  .is_error);
  EXPECT_EQ(p.string.GetCString(dead_atom), nullptr);
  p.string.DeleteStringAtom(dead_atom);
  // Still 1: releasing the dead container again did not run its destroy procedure a second time.
  EXPECT_EQ(destroyed, 1);
  // Two AddRef, then one each of Release, DecrementWithoutDelete, GetMethod, NGetInstance,
  // GetCString and DeleteStringAtom make 8. A call added above changes both numbers.
  EXPECT_EQ(broker().dead_handle_uses(), 8);
  ExpectDeadHandleUses(8);
}

}  // namespace

class FastContainerTest : public ContainerFixture {
 protected:
  FastContainerTest() : ContainerFixture(qevhost::BrokerMode::kFast) {}
};

// A fast broker hands out the free records of lowest address first, so that
// a structure made after others were released in any order lies in the
// order of its records, as the first one made did.
TEST_F(FastContainerTest, RecordsReleasedInAnyOrderComeBackInAddressOrder) {
  constexpr int kCount = 5000;
  int destroyed = 0;
  std::vector<QEVContainer> made(kCount);
  for (auto& c : made) c = Make("Impl", "IFace", &destroyed);
  // Released in a scattered order: every 7th index in turn.
  for (int start = 0; start < 7; ++start) {
    // The passes go 0, 7, 14 and so on, then 1, 8, 15, up to start 6, so each index is released
    // exactly once. The containers were never referenced; Release at a count of 0 destroys them as
    // well.
    for (int i = start; i < kCount; i += 7) p.container.Release(made[i]);
  }
  ASSERT_EQ(destroyed, kCount);
  for (auto& c : made) c = Make("Impl", "IFace", &destroyed);
  // The calling thread keeps a few of the last released for itself (at most
  // two batches), handed out first; every record after them ascends.
  int descents = 0;
  for (int i = 1; i < kCount; ++i) {
    // std::less orders pointers to separate objects reliably, which the plain < operator does not
    // promise.
    if (std::less<QEVContainer>()(made[i], made[i - 1])) ++descents;
  }
  // Of the 4999 neighbouring pairs at most 64 may fall. If the first round lay in ascending order
  // and records came back last released first, nearly every pair would fall, since the passes by 7
  // would be walked backwards.
  EXPECT_LE(descents, 64);
  for (auto& c : made) p.container.Release(c);
  // Both rounds count into the same variable: 5000 from the scattered release and 5000 from this
  // one.
  EXPECT_EQ(destroyed, 2 * kCount);
}
