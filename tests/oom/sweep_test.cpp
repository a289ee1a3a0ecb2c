// Runs every scenario of the table with each of its allocations failing in
// turn (see sweep.h), and checks that the table covers every row of every
// interface the module publishes.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "oom/sweep.h"
#include "qevhost/module.h"
#include "support/host_test.h"

namespace oom {
namespace {

using Row = std::pair<std::string, std::string>;

// Every (interface, method) row of the fifteen published interfaces.
std::set<Row> PublishedRows() {
  std::set<Row> rows;
#define QEV_OOM_ROW(method, procType, Type) rows.insert({kInterface, #method});
#define QEV_OOM_ROWS(IFACE, METHODS) \
  {                                  \
    const char* kInterface = IFACE;  \
    METHODS(QEV_OOM_ROW)             \
  }
  QEV_OOM_ROWS(POS_OBJECT_INTERFACE, POS_OBJECT_METHODS)
  QEV_OOM_ROWS(POS_OBJECT_STATICS, POS_OBJECT_STATICS_METHODS)
  QEV_OOM_ROWS(POS_NUMBER_INTERFACE, POS_NUMBER_METHODS)
  QEV_OOM_ROWS(POS_STRING_INTERFACE, POS_STRING_METHODS)
  QEV_OOM_ROWS(POS_UNICODE_STRING_INTERFACE, POS_UNICODE_STRING_METHODS)
  QEV_OOM_ROWS(POS_BIN_DATA_INTERFACE, POS_BIN_DATA_METHODS)
  QEV_OOM_ROWS(POS_RAW_POINTER_INTERFACE, POS_RAW_POINTER_METHODS)
  QEV_OOM_ROWS(POS_ARRAY_INTERFACE, POS_ARRAY_METHODS)
  QEV_OOM_ROWS(POS_DICT_INTERFACE, POS_DICT_METHODS)
  QEV_OOM_ROWS(POS_DICT_ITERATOR_INTERFACE, POS_DICT_ITERATOR_METHODS)
  QEV_OOM_ROWS(POS_STREAMER_INTERFACE, POS_STREAMER_METHODS)
  QEV_OOM_ROWS(POS_VALIDATOR_INTERFACE, POS_VALIDATOR_METHODS)
  QEV_OOM_ROWS(POS_STRUCT_VALIDATOR_INTERFACE, POS_STRUCT_VALIDATOR_METHODS)
  QEV_OOM_ROWS(QEV_UTILS_DIR_INTERFACE, QEV_UTILS_DIR_METHODS)
  QEV_OOM_ROWS(QEV_UTILS_TEMP_FILE_STREAM_FACTORY,
               QEV_UTILS_TEMP_FILE_STREAM_METHODS)
#undef QEV_OOM_ROWS
#undef QEV_OOM_ROW
  return rows;
}

TEST(OutOfMemorySweepTable, HasAScenarioForEveryPublishedProcedure) {
  const std::set<Row> published = PublishedRows();
  // The rows above are those of every interface the module publishes.
  std::set<std::string> interfaces;
  for (const Row& row : published) interfaces.insert(row.first);
#define QEV_OOM_NAME(name) name,
  const std::set<std::string> module{
      QEV_UTILS_MODULE_INTERFACES(QEV_OOM_NAME)};
#undef QEV_OOM_NAME
  EXPECT_EQ(interfaces, module);
  std::set<Row> covered;
  std::set<std::string> names;
  for (const Scenario& scenario : Scenarios()) {
    const Row row{scenario.interface, scenario.method};
    EXPECT_EQ(published.count(row), 1u)
        << scenario.name << " covers no published row: " << row.first << " "
        << row.second;
    EXPECT_TRUE(names.insert(scenario.name).second)
        << "two scenarios named " << scenario.name;
    covered.insert(row);
  }
  for (const Row& row : published) {
    EXPECT_EQ(covered.count(row), 1u)
        << "no scenario for " << row.first << " " << row.second;
  }
}

class OutOfMemorySweep : public HostTest,
                         public ::testing::WithParamInterface<Scenario> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(module_.Load(QEV_MODULE_FILE)) << module_.error();
    SetModuleForNewFailures(
        reinterpret_cast<const void*>(module_.initialize_proc()));
    Start();
  }

  void TearDown() override {
    Stop();
    broker().ClearReports();
    HostTest::TearDown();
  }

  void Start() {
    started_ = true;
    ASSERT_TRUE(module_.Initialize(broker())) << module_.error();
    procs_ = Procs(broker());
    ASSERT_TRUE(procs_.complete());
  }

  void Stop() {
    if (started_) module_.Terminate();
    started_ = false;
  }

  // One run of the scenario; false when a check failed. `sameLive`: the
  // host must hold after the run what it held before (not so in a run that
  // fills the module's caches).
  bool Run(const FaultPlan& plan, bool sameLive) {
    SweepRun run(broker(), procs_, plan);
    return Run(run, sameLive);
  }
  bool Run(SweepRun& run, bool sameLive) {
    const FaultPlan& plan = run.plan();
    SCOPED_TRACE(plan.ToString());
    const Scenario& scenario = GetParam();
    const qevhost::LiveCounts before = broker().live();
    scenario.run(run);
    if (sameLive) {
      EXPECT_EQ(broker().live(), before) << "left alive (or freed) by the run";
    }
    EXPECT_EQ(broker().dead_handle_uses(), 0) << "dead handles used";
    if (run.invisible() && scenario.invisible == nullptr) {
      ADD_FAILURE() << "a failure that the caller cannot see, reported as "
                    << testing::PrintToString(run.reports());
    }
    if (run.invisible()) ++invisibleRuns_;
    if (plan.k != 0 && run.faulted()) ++faultedRuns_;
    return !HasFailure();
  }

  // The sweep of one source: k = 1, 2, ... until a run with the k-th
  // allocation failing alone meets no fault (and at least `count`). Each
  // faulted run is followed by one with nothing failing, which must work.
  // Cold: the module is started afresh before each faulted run and
  // terminated after the run that follows it, and then the host must hold
  // nothing.
  bool SweepSource(Source source, int64_t count, bool cold) {
    for (int64_t k = 1; k < 100000; ++k) {
      for (bool laterToo : {false, true}) {
        const FaultPlan plan{source, k, laterToo};
        if (cold) {
          Start();
          if (HasFatalFailure()) return false;
        }
        SweepRun run(broker(), procs_, plan);
        if (!Run(run, !cold)) return false;
        ++runs_;
        const bool done = !laterToo && !run.faulted() && k > count;
        if (!done && !Run(FaultPlan{}, !cold)) return false;
        if (cold) {
          Stop();
          const qevhost::LiveCounts live = broker().live();
          EXPECT_TRUE(live.AllZero())
              << "alive after the module terminated, with " << plan.ToString()
              << ": " << live.ToString();
          if (!live.AllZero()) return false;
        }
        if (done) return true;
      }
    }
    ADD_FAILURE() << "still failing after 100000 allocations";
    return false;
  }

  void SweepAll(bool cold) {
    // The first run fills the module's caches; the second counts.
    ASSERT_TRUE(Run(FaultPlan{}, false));
    SweepRun counted(broker(), procs_, FaultPlan{});
    ASSERT_TRUE(Run(counted, true));
    if (cold) Stop();
    std::string counts;
    for (int i = 0; i < kSourceCount; ++i) {
      const Source source = static_cast<Source>(i);
      counts += std::string(i == 0 ? "" : ", ") + SourceName(source) + " " +
                std::to_string(counted.count(source));
    }
    for (int i = 0; i < kSourceCount; ++i) {
      const Source source = static_cast<Source>(i);
      if (!SweepSource(source, counted.count(source), cold)) {
        ADD_FAILURE() << "in the sweep of " << SourceName(source)
                      << " allocations" << (cold ? ", cold" : "");
        return;
      }
    }
    std::printf("[ sweep    ] %s%s: %s; %d runs, %d met a fault, %d ended "
                "in a failure the caller cannot see\n",
                GetParam().name, cold ? " (cold)" : "", counts.c_str(), runs_,
                faultedRuns_, invisibleRuns_);
    const char* invisible = GetParam().invisible;
    if (invisible != nullptr) {
      EXPECT_GT(invisibleRuns_, 0)
          << "declares a failure that the caller cannot see and met none: "
          << invisible;
      std::printf("[ sweep    ] %s: the caller cannot see: %s\n",
                  GetParam().name, invisible);
    }
  }

  qevhost::Module module_;
  bool started_ = false;
  Procs procs_;
  int runs_ = 0;
  int faultedRuns_ = 0;
  int invisibleRuns_ = 0;
};

TEST_P(OutOfMemorySweep, EachAllocationFailingInTurn) { SweepAll(false); }

TEST_P(OutOfMemorySweep, EachAllocationFailingInTurnOnFirstUse) {
  if (!GetParam().cold) GTEST_SKIP() << "no cold sweep for this scenario";
  SweepAll(true);
}

INSTANTIATE_TEST_SUITE_P(
    EveryProcedure, OutOfMemorySweep, ::testing::ValuesIn(Scenarios()),
    [](const ::testing::TestParamInfo<Scenario>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace oom
