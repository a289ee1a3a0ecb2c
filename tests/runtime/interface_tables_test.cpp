// Registration and acquisition of procedure tables, and interface caches.
#include <gtest/gtest.h>

#include <iterator>

#include "runtime/broker.h"
#include "runtime/interface_cache.h"
#include "runtime/proc_table.h"
#include "support/module_test.h"

namespace {

using QEV_T_MT::BootstrapProcs;
using QEV_T_MT::CQEVError;
using QEV_T_MT::LoadSlot;
using QEV_T_MT::QEVAcquireProcs;
using QEV_T_MT::QEVInterfaceCache;
using QEV_T_MT::QEVProcEntry;
using QEV_T_MT::QEVProcName;
using QEV_T_MT::QEVProcSlot;
using QEV_T_MT::QEVRegisterProcs;

constexpr char kIface[] = "TestTableInterface";

// The three bodies return different values, so the functions stay distinct even under a linker
// that folds identical code. The tests tell rows apart by address.
int32_t QEV_CALL One() { return 1; }
int32_t QEV_CALL Two() { return 2; }
int32_t QEV_CALL Three() { return 3; }

// Drops the signature so that the procedures fit the tables. The tests compare the resulting
// pointers and do not call through them.
QEVProc AsProc(int32_t(QEV_CALL* proc)()) {
  return reinterpret_cast<QEVProc>(proc);
}

// The rows stand in the same order as in kRows, because the acquisition test uses one index for
// both tables.
const QEVProcEntry kEntries[] = {{"One", "TestOneProc", AsProc(One)},
                                 {"Two", "TestTwoProc", AsProc(Two)},
                                 {"Three", "TestThreeProc", AsProc(Three)}};
const QEVProcName kRows[] = {
    {"One", "TestOneProc"}, {"Two", "TestTwoProc"}, {"Three", "TestThreeProc"}};

class InterfaceTablesTest : public ModuleTest {
 protected:
  // Removes the rows before the base class tears down, so that a test which registered all or part
  // of the table leaves nothing under this name.
  void TearDown() override {
    broker().Unregister(kIface);
    ModuleTest::TearDown();
  }
};

TEST_F(InterfaceTablesTest, RegistersEveryRow) {
  EXPECT_TRUE(QEVRegisterProcs(kEntries, std::size(kEntries), kIface));
  for (const QEVProcEntry& row : kEntries) {
    EXPECT_EQ(broker().FindProc(kIface, row.method, row.procType), row.proc);
  }
}

// Refusals count from 1, so the third row is refused. Registration answers false but does not roll
// back: the first two rows stay until the interface is unregistered.
TEST_F(InterfaceTablesTest, ARefusedRowKeepsTheRowsBeforeIt) {
  broker().RefuseRegistration(3);
  EXPECT_FALSE(QEVRegisterProcs(kEntries, std::size(kEntries), kIface));
  EXPECT_NE(broker().FindProc(kIface, "One", "TestOneProc"), nullptr);
  EXPECT_NE(broker().FindProc(kIface, "Two", "TestTwoProc"), nullptr);
  EXPECT_EQ(broker().FindProc(kIface, "Three", "TestThreeProc"), nullptr);
}

// Acquisition walks the rows from the last: a missing row leaves the slots
// of the rows before it as they were, whether acquisition is strict or not.
TEST_F(InterfaceTablesTest, AcquisitionStopsAtTheLastMissingRow) {
  ASSERT_TRUE(QEVRegisterProcs(kEntries, std::size(kEntries), kIface));
  // One's address can serve as the marker because slot 0 is never expected to be filled here: row
  // 0 is visited last and is either the missing row or lies before it.
  const QEVProc kUntouched = AsProc(One);
  for (bool strict : {false, true}) {
    for (size_t missing = 0; missing < std::size(kRows); ++missing) {
      SCOPED_TRACE(testing::Message()
                   << "strict " << strict << " row " << missing);
      broker().WithholdRow(kIface, kRows[missing].method);
      QEVProcSlot slots[3] = {{kUntouched}, {kUntouched}, {kUntouched}};
      // The flag belongs to shared bootstrap state. It is set back to true right after the call,
      // also when the call raised, since the handler has caught the error by then.
      BootstrapProcs().strict_acquisition = strict;
      bool answer = true;
      bool raised = false;
      try {
        answer = QEVAcquireProcs(kRows, std::size(kRows), kIface, slots);
      } catch (const CQEVError& error) {
        raised = true;
        EXPECT_STREQ(error.what(), "");
        EXPECT_TRUE(error.IsError("QEV", 0));
      }
      BootstrapProcs().strict_acquisition = true;
      EXPECT_EQ(raised, strict);
      // After a raise, answer still holds its initial true, so it counts only when nothing was
      // raised. A lenient acquisition must then have answered false.
      EXPECT_FALSE(answer && !raised);
      for (size_t i = 0; i < std::size(kRows); ++i) {
        // With row 1 missing, slot 2 already holds Three, slot 1 is null and slot 0 is untouched.
        // Under strict acquisition the raise comes before the store, so slot 1 keeps its old value
        // too.
        QEVProc expected = i < missing    ? kUntouched
                           : i == missing ? nullptr
                                          : kEntries[i].proc;
        if (strict && i == missing) expected = kUntouched;
        EXPECT_EQ(LoadSlot(slots[i]), expected) << "slot " << i;
      }
      broker().ClearWithholding();
    }
  }
}

TEST_F(InterfaceTablesTest, CacheRefillsOnlyWhenTheCounterMoved) {
  ASSERT_TRUE(QEVRegisterProcs(kEntries, std::size(kEntries), kIface));
  QEVInterfaceCache<std::size(kRows)> cache(kIface, kRows);
  // Counting starts after construction and registration, so the first Get accounts for exactly
  // three lookups, one per row.
  broker().ResetCallCounts();
  const QEVProcSlot* procs = cache.Get();
  ASSERT_NE(procs, nullptr);
  EXPECT_EQ(LoadSlot(procs[2]), AsProc(Three));
  EXPECT_EQ(broker().lookup_calls(), 3);
  EXPECT_EQ(cache.Get(), procs);
  EXPECT_EQ(cache.Require(), procs);
  EXPECT_EQ(broker().lookup_calls(), 3);
  // Unregistering an unrelated name still moves the counter. The cache cannot tell whose rows
  // went, so it fetches its whole table again: 3 + 3 = 6 lookups.
  broker().Unregister("SomeOtherInterface");
  EXPECT_EQ(cache.Require(), procs);
  EXPECT_EQ(broker().lookup_calls(), 6);
  EXPECT_EQ(cache.AcquiredAt(), broker().unregister_count());
}

// A refill that misses a row: the plain getter answers null with the first
// slot cleared and the rows visited overwritten, the requiring getter raises,
// and both try again at the next use.
TEST_F(InterfaceTablesTest, AFailedRefillLeavesTheCacheStale) {
  ASSERT_TRUE(QEVRegisterProcs(kEntries, std::size(kEntries), kIface));
  QEVInterfaceCache<std::size(kRows)> cache(kIface, kRows);
  // Fills the slots first, so that the checks below can tell cleared slots from ones that were
  // never written.
  ASSERT_NE(cache.Get(), nullptr);
  const uint32_t acquiredAt = cache.AcquiredAt();
  broker().WithholdRow(kIface, "Two");
  // Withholding a row does not touch a filled cache. The counter has to move before the next use
  // looks the rows up again.
  broker().Unregister("SomeOtherInterface");
  // With strict acquisition the refill itself would raise an error with an empty text. Lenient
  // acquisition answers false instead, so Get can answer null and Require can raise its own
  // "Missing Interface".
  BootstrapProcs().strict_acquisition = false;
  EXPECT_EQ(cache.Get(), nullptr);
  // Acquisition stops at row 1 and never reaches slot 0, which would still hold One. The cache
  // clears it itself.
  EXPECT_EQ(LoadSlot(cache.Slots()[0]), nullptr);
  EXPECT_EQ(LoadSlot(cache.Slots()[1]), nullptr);
  EXPECT_EQ(LoadSlot(cache.Slots()[2]), AsProc(Three));
  EXPECT_EQ(cache.AcquiredAt(), acquiredAt);
  try {
    cache.Require();
    ADD_FAILURE() << "an incomplete table was answered";
  } catch (const CQEVError& error) {
    EXPECT_STREQ(error.what(), "Missing Interface");
    EXPECT_TRUE(error.IsError("QEV", 0));
  }
  BootstrapProcs().strict_acquisition = true;
  broker().ClearWithholding();
  // The counter has not moved since the failure. The refill happens because the failed attempts
  // left the old stamp in place, so the cache still counts as stale.
  const QEVProcSlot* procs = cache.Get();
  ASSERT_NE(procs, nullptr);
  EXPECT_EQ(LoadSlot(procs[0]), AsProc(One));
  EXPECT_EQ(cache.AcquiredAt(), broker().unregister_count());
}

}  // namespace
