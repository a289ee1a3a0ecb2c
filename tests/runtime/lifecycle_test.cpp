// Start-up and shut-down of the module through its exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qev/qev.h"
#include "runtime/broker.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/lazy_terminate.h"
#include "runtime/name_atoms.h"
#include "support/host_test.h"
#include "support/lookup_interposer.h"

namespace {

using QEV_T_MT::NameAtoms;

class LifecycleTest : public HostTest {
 protected:
  // Terminates while the broker is still there. This is harmless for tests that have already
  // terminated, since a repeated termination does nothing.
  void TearDown() override {
    QEVUtilsTerminate();
    HostTest::TearDown();
  }
};

// The bootstrap procedures plus the rows of the four core interfaces.
constexpr int64_t kBootstrapLookups = 5;
constexpr int64_t kCoreLookups = 16 + 8 + 4 + 4;

TEST_F(LifecycleTest, AnswersItsVersion) {
  EXPECT_EQ(QEVUtilsGetVersion(), 0x00010001u);
}

// The texts of the name atoms, in the order they are made.
const std::vector<std::string> kNameAtomTexts = {
    "POSObjectImpl",       "POSObjectInterface",
    "POSDictIteratorImpl", "POSDictIteratorInterface",
    "POSStreamerImpl",     "POSStreamerInterface",
    "POSValidatorImpl",    "POSValidatorInterface",
    "QEVUtilsDir",         "QEVUtilsDirInterface"};

// The atom pointers are listed in the order of kNameAtomTexts, as the loop pairs them by index.
// The count of 10 also shows that a finished initialisation keeps no other atoms alive, and after
// termination the accessor throws instead of answering deleted atoms.
TEST_F(LifecycleTest, InitializeMakesTheTenNameAtoms) {
  ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
  EXPECT_EQ(broker().live().atoms, 10);
  const QEV_T_MT::QEVNameAtoms& names = NameAtoms();
  const QEV_T_MT::CQEVStringAtom* atoms[] = {&names.pos_object_impl,
                                             &names.pos_object_interface,
                                             &names.pos_dict_iterator_impl,
                                             &names.pos_dict_iterator_interface,
                                             &names.pos_streamer_impl,
                                             &names.pos_streamer_interface,
                                             &names.pos_validator_impl,
                                             &names.pos_validator_interface,
                                             &names.utils_dir,
                                             &names.utils_dir_interface};
  for (size_t i = 0; i < kNameAtomTexts.size(); ++i) {
    EXPECT_STREQ(atoms[i]->Text(), kNameAtomTexts[i].c_str());
  }
  QEVUtilsTerminate();
  EXPECT_TRUE(broker().live().AllZero()) << broker().live();
  EXPECT_THROW(NameAtoms(), std::exception);
}

// Texts of the atoms made and deleted through the interposer, in call order.
std::vector<std::string> g_atomsMade;
std::vector<std::string> g_atomsDeleted;
// The recorders are plain procedures without a context argument, so the real procedures they
// forward to live in globals. These must be set before the module can call a recorder.
QEVNewStringAtomProc g_realNewStringAtom = nullptr;
QEVDeleteStringAtomProc g_realDeleteStringAtom = nullptr;
QEVGetCStringProc g_realGetCString = nullptr;

QEVAtom QEV_CALL RecordNewStringAtom(const char* text) {
  g_atomsMade.push_back(text);
  return g_realNewStringAtom(text);
}

void QEV_CALL RecordDeleteStringAtom(QEVAtom atom) {
  // The text is read before the deletion, because the atom may no longer be valid afterwards.
  g_atomsDeleted.push_back(g_realGetCString(atom));
  g_realDeleteStringAtom(atom);
}

std::vector<std::string> First(const std::vector<std::string>& texts,
                               size_t count) {
  // The count is capped at the size of the list. A list that is too short then fails the
  // comparison instead of being read past its end.
  return {texts.begin(), texts.begin() + std::min(count, texts.size())};
}

// The name atoms are the first atoms initialisation makes and the first
// termination deletes: made in table order, deleted the last made first.
TEST_F(LifecycleTest, NameAtomsAreDeletedInTheReverseOrderOfTheirMaking) {
  // The real procedures are fetched before the replacements are installed, so the recorders
  // forward to the broker and not to themselves.
  LookupInterposer interposer(broker().lookup());
  g_realNewStringAtom = interposer.Real<QEVNewStringAtomProc>(
      QEV_STRING_INTERFACE, "NewStringAtom", "QEVNewStringAtomProc");
  g_realDeleteStringAtom = interposer.Real<QEVDeleteStringAtomProc>(
      QEV_STRING_INTERFACE, "DeleteStringAtom", "QEVDeleteStringAtomProc");
  g_realGetCString = interposer.Real<QEVGetCStringProc>(
      QEV_STRING_INTERFACE, "GetCString", "QEVGetCStringProc");
  interposer.Replace(QEV_STRING_INTERFACE, "NewStringAtom",
                     RecordNewStringAtom);
  interposer.Replace(QEV_STRING_INTERFACE, "DeleteStringAtom",
                     RecordDeleteStringAtom);
  g_atomsMade.clear();
  ASSERT_EQ(QEVUtilsInitialize(LookupInterposer::lookup()), 1);
  EXPECT_EQ(First(g_atomsMade, kNameAtomTexts.size()), kNameAtomTexts);
  // Cleared just before termination, so that atoms deleted during initialisation do not shift the
  // first ten entries.
  g_atomsDeleted.clear();
  QEVUtilsTerminate();
  const std::vector<std::string> reversed(kNameAtomTexts.rbegin(),
                                          kNameAtomTexts.rend());
  EXPECT_EQ(First(g_atomsDeleted, reversed.size()), reversed);
}

// A failed attempt blocks a second one just as a success does, so a caller must terminate before
// trying again. The refusal comes before any lookup and leaves the live counts as they were.
TEST_F(LifecycleTest, SecondInitializeAnswersZeroAndChangesNothing) {
  for (bool firstSucceeds : {true, false}) {
    SCOPED_TRACE(firstSucceeds ? "after success" : "after failure");
    if (!firstSucceeds) broker().WithholdBootstrap("QEVReportError");
    EXPECT_EQ(QEVUtilsInitialize(broker().lookup()), firstSucceeds ? 1 : 0);
    // The broker is complete again before the second call, so its 0 can only come from the earlier
    // attempt and not from the withheld procedure.
    broker().ClearWithholding();
    const qevhost::LiveCounts live = broker().live();
    const int64_t lookups = broker().lookup_calls();
    EXPECT_EQ(QEVUtilsInitialize(broker().lookup()), 0);
    EXPECT_EQ(broker().lookup_calls(), lookups);
    EXPECT_EQ(broker().live(), live);
    QEVUtilsTerminate();
  }
}

// The unregister counter serves as the witness: a termination that does its work withdraws names
// and so moves it, while one before initialisation or after another termination leaves it alone.
TEST_F(LifecycleTest, TerminateDoesNothingUnlessInitialized) {
  const uint32_t counter = broker().unregister_count();
  QEVUtilsTerminate();
  EXPECT_EQ(broker().unregister_count(), counter);
  ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
  QEVUtilsTerminate();
  const uint32_t afterTerminate = broker().unregister_count();
  EXPECT_NE(afterTerminate, counter);
  QEVUtilsTerminate();
  EXPECT_EQ(broker().unregister_count(), afterTerminate);
}

TEST_F(LifecycleTest, RefusesABrokerWithoutABootstrapProc) {
  EXPECT_EQ(QEVUtilsInitialize(nullptr), 0);
  // Even the attempt with a null lookup procedure has to be ended, or the next call would be
  // refused as a second initialisation and look nothing up.
  QEVUtilsTerminate();
  for (const char* name :
       {"QEVRegisterProcAddress", "QEVReportError", "QEVUnregisterInterface",
        "QEVGetUnregisterCountAddr", "QEVIsMultiThreaded"}) {
    SCOPED_TRACE(name);
    broker().WithholdBootstrap(name);
    broker().ResetCallCounts();
    EXPECT_EQ(QEVUtilsInitialize(broker().lookup()), 0);
    // All five are looked up before any answer is tested, and nothing
    // further is.
    EXPECT_EQ(broker().lookup_calls(), kBootstrapLookups);
    QEVUtilsTerminate();
    broker().ClearWithholding();
  }
}

// The rows cover all four core interfaces. Whichever is incomplete, termination must still release
// whatever the failed attempt had made.
TEST_F(LifecycleTest, RefusesABrokerWithoutACoreRow) {
  const struct {
    const char* iface;
    const char* method;
  } kMissing[] = {
      {QEV_CONTAINER_INTERFACE, "NewFullContainer"},
      {QEV_CONTAINER_INTERFACE, "GetOffsetToPrimaryInstance"},
      {QEV_ERROR_INTERFACE, "GetErrorInfo"},
      {QEV_STRING_INTERFACE, "AddRef"},
      {QEV_MEMORY_INTERFACE, "Alloc"},
  };
  for (const auto& missing : kMissing) {
    SCOPED_TRACE(std::string(missing.iface) + " " + missing.method);
    broker().WithholdRow(missing.iface, missing.method);
    EXPECT_EQ(QEVUtilsInitialize(broker().lookup()), 0);
    QEVUtilsTerminate();
    broker().ClearWithholding();
    EXPECT_TRUE(broker().live().AllZero()) << broker().live();
  }
}

std::vector<std::string> g_unregistered;

// Records the name without forwarding it, so the broker's rows and its counter stay as they are.
// The answer 1 reports success to the module.
int32_t QEV_CALL RecordUnregister(const char* iface) {
  g_unregistered.push_back(iface);
  return 1;
}

#define QEV_TEST_NAME_ROW(name) name,
// Expands the module's own interface list into strings, so the expected order follows that list
// when it changes.
const std::vector<std::string> kAllNamesInTerminationOrder = {
    QEV_UTILS_MODULE_INTERFACES(QEV_TEST_NAME_ROW)};
#undef QEV_TEST_NAME_ROW

TEST_F(LifecycleTest, TerminateAfterAFailedInitializeUnregistersAllNames) {
  LookupInterposer interposer(broker().lookup());
  interposer.Replace(QEV_BOOTSTRAP_INTERFACE, "QEVUnregisterInterface",
                     RecordUnregister);
  g_unregistered.clear();
  // Making the first name atom fails, so initialisation breaks off early. Termination must still
  // go through the full list in order, not just through the names registered so far.
  broker().FailNth(qevhost::Facility::kAtom, 1);
  EXPECT_EQ(QEVUtilsInitialize(LookupInterposer::lookup()), 0);
  broker().ClearFaults();
  QEVUtilsTerminate();
  EXPECT_EQ(g_unregistered, kAllNamesInTerminationOrder);
}

TEST_F(LifecycleTest, TerminateRemovesEveryNameFromTheBroker) {
  for (const std::string& name : kAllNamesInTerminationOrder) {
    // Plants a row under each name first. The later check then proves a removal even for a name
    // that initialisation itself might not register.
    broker().Register(name.c_str(), "Stale", "StaleProc",
                      reinterpret_cast<QEVProc>(&RecordUnregister));
  }
  ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
  QEVUtilsTerminate();
  for (const std::string& name : kAllNamesInTerminationOrder) {
    EXPECT_FALSE(broker().HasInterface(name.c_str())) << name;
  }
}

// Refuses the first registration, then the second, and so on, until a run finishes without
// reaching the refused one. If initialisation makes N registrations, rounds 1 to N must fail and
// round N + 1 must succeed and end the loop.
TEST_F(LifecycleTest, ARefusedRegistrationFailsInitialize) {
  for (int64_t refused = 1;; ++refused) {
    broker().RefuseRegistration(refused);
    const int64_t before = broker().registrations();
    const int32_t answer = QEVUtilsInitialize(broker().lookup());
    // The count takes in the refused call as well: with the third refused, a difference of 3 means
    // that the refusal was met.
    const bool reachedRefusal = broker().registrations() - before >= refused;
    broker().ClearWithholding();
    if (!reachedRefusal) {
      EXPECT_EQ(answer, 1);
      QEVUtilsTerminate();
      break;
    }
    SCOPED_TRACE(testing::Message() << "registration " << refused);
    EXPECT_EQ(answer, 0);
    // Nothing is withdrawn until termination, which removes everything.
    EXPECT_EQ(broker().ClientInterfaces().empty(), refused == 1);
    QEVUtilsTerminate();
    EXPECT_TRUE(broker().ClientInterfaces().empty());
    EXPECT_TRUE(broker().live().AllZero()) << broker().live();
  }
}

// Claims success without unregistering anything, which keeps the counter still through a
// termination.
int32_t QEV_CALL IgnoreUnregister(const char*) { return 1; }

// The core tables outlive a termination and stay usable while the counter stands still. The second
// initialisation then costs 5 lookups for the bootstrap procedures, or 5 + 32 = 37 once the
// counter has moved.
TEST_F(LifecycleTest, ReinitializeReacquiresOnlyWhenTheCounterMoved) {
  for (bool counterMoves : {false, true}) {
    SCOPED_TRACE(counterMoves ? "counter moved" : "counter still");
    // Termination's own unregistrations would move the counter.
    LookupInterposer interposer(broker().lookup());
    interposer.Replace(QEV_BOOTSTRAP_INTERFACE, "QEVUnregisterInterface",
                       IgnoreUnregister);
    // The first initialisation goes through the interposer, so the termination that follows calls
    // IgnoreUnregister. The second uses the broker's own lookup, which must replace the stored
    // one.
    ASSERT_EQ(QEVUtilsInitialize(LookupInterposer::lookup()), 1);
    QEVUtilsTerminate();
    if (counterMoves) broker().Unregister("SomeOtherInterface");
    broker().ResetCallCounts();
    // The bootstrap procedures come afresh from the new lookup procedure.
    ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
    EXPECT_EQ(QEV_T_MT::BootstrapProcs().lookup, broker().lookup());
    EXPECT_EQ(broker().lookup_calls(),
              kBootstrapLookups + (counterMoves ? kCoreLookups : 0));
    QEVUtilsTerminate();
  }
}

// Runs the whole cycle with a fault at each successive allocation of the facility, and the last
// run meets none. That is the single success, hence runs - 1 failures: no failed allocation may be
// swallowed. More than one run shows that a fault was met at all.
TEST_F(LifecycleTest, OutOfMemoryFailsInitializeCleanly) {
  for (qevhost::Facility facility :
       {qevhost::Facility::kMemory, qevhost::Facility::kAtom}) {
    int failures = 0;
    int runs = RunWithEachFault(facility, [&] {
      bool faultFree = QEVUtilsInitialize(broker().lookup()) == 1;
      if (!faultFree) ++failures;
      // Needed after failed runs too, because the next run's initialisation would otherwise be
      // refused whatever the fault.
      QEVUtilsTerminate();
    });
    EXPECT_GT(runs, 1);
    EXPECT_EQ(failures, runs - 1);
  }
}

TEST_F(LifecycleTest, StaleCachesAfterTerminate) {
  ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
  // Both tables are acquired once while the module is running, so that termination leaves filled
  // but stale caches behind.
  EXPECT_NO_THROW(QEV_T_MT::RequireSharedBuff());
  EXPECT_TRUE(QEV_T_MT::GetStreamFactory());
  QEVUtilsTerminate();
  broker().ResetCallCounts();
  try {
    QEV_T_MT::RequireSharedBuff();
    ADD_FAILURE() << "a stale requiring cache was answered";
  } catch (const QEV_T_MT::CQEVError& error) {
    EXPECT_STREQ(error.what(), "Missing Interface");
    EXPECT_TRUE(error.IsError("QEV", 0));
  }
  EXPECT_FALSE(QEV_T_MT::GetStreamFactory());
  // Neither getter went back to the broker: after termination a stale cache is answered as
  // missing, not refilled.
  EXPECT_EQ(broker().lookup_calls(), 0);
}

// While the module is running, a stale cache does go to the broker, and the missing row raises in
// acquisition itself. The plain getter therefore raises as well instead of answering empty, and
// the text is empty, not "Missing Interface".
TEST_F(LifecycleTest, StrictAcquisitionRaisesForAMissingRow) {
  ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
  broker().WithholdRow(QEV_STREAM_FACTORY_INTERFACE, "NewClientSimpleStream");
  broker().WithholdRow(QEV_SHARED_BUFF_INTERFACE, "GetBuffer");
  // Moves the counter, so that tables acquired earlier are looked up again and meet the withheld
  // rows.
  broker().Unregister("SomeOtherInterface");
  for (int table = 0; table < 2; ++table) {
    try {
      if (table == 0) {
        QEV_T_MT::RequireSharedBuff();
      } else {
        QEV_T_MT::GetStreamFactory();
      }
      ADD_FAILURE() << "table " << table << " answered without a row";
    } catch (const QEV_T_MT::CQEVError& error) {
      EXPECT_STREQ(error.what(), "");
      EXPECT_TRUE(error.IsError("QEV", 0));
    }
  }
}

// An element of the lazy-termination list that counts its calls.
class ProbeTerminate : public QEV_T_MT::LazyTerminate {
 public:
  enum Answer { kTrue, kFalse, kThrow };
  explicit ProbeTerminate(Answer answer) : answer_(answer) {}

  bool OnInitialize() override {
    // Counted before the throw, so a call that throws is recorded like one that answers.
    ++initialized;
    if (answer_ == kThrow) throw QEV_T_MT::ZORException("probe");
    return answer_ == kTrue;
  }
  void OnTerminate() override { ++terminated; }

  int initialized = 0;
  int terminated = 0;

 private:
  Answer answer_;
};

// An element that fails its initialisation fails the module's, after the
// elements before it in the list were terminated again.
TEST_F(LifecycleTest, AFailingLazyInitializationRollsBackTheElementsBefore) {
  for (ProbeTerminate::Answer answer :
       {ProbeTerminate::kFalse, ProbeTerminate::kThrow}) {
    SCOPED_TRACE(answer == ProbeTerminate::kFalse ? "false" : "throws");
    ProbeTerminate failing(answer);
    // Later constructed elements come earlier in the list, so this one must be declared after the
    // failing one to be initialised before it.
    ProbeTerminate before(ProbeTerminate::kTrue);  // now the list's head
    EXPECT_EQ(QEVUtilsInitialize(broker().lookup()), 0);
    EXPECT_EQ(before.initialized, 1);
    EXPECT_EQ(before.terminated, 1);
    EXPECT_EQ(failing.initialized, 1);
    // The rollback covers the elements that had succeeded. The failing one is not terminated at
    // this point.
    EXPECT_EQ(failing.terminated, 0);
    QEVUtilsTerminate();
    // The module's termination calls all elements whatever became of their initialisation: the
    // first one goes from 1 to 2, the failing one from 0 to 1. OnTerminate must therefore bear a
    // repeated call and a call without a successful OnInitialize.
    EXPECT_EQ(before.terminated, 2);
    EXPECT_EQ(failing.terminated, 1);
    EXPECT_TRUE(broker().live().AllZero()) << broker().live();
  }
}

}  // namespace
