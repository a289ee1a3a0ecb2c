/*
 * Gives each test a broker of its own and judges the host by its live counts, after the test and
 * between runs with injected faults.
 */
#include "support/host_test.h"

HostTest::HostTest(qevhost::BrokerMode mode)
    : broker_(std::make_unique<qevhost::Broker>(mode)) {}

HostTest::~HostTest() = default;

void HostTest::SetUp() {}

void HostTest::TearDown() {
  const qevhost::LiveCounts live = broker_->live();
  EXPECT_TRUE(live.AllZero())
      << "objects left alive in the host: " << live.ToString();
  EXPECT_EQ(broker_->dead_handle_uses(), expected_dead_uses_)
      << "uses of dead or foreign handles";
}

std::string BrokerModeName(
    const ::testing::TestParamInfo<qevhost::BrokerMode>& info) {
  return info.param == qevhost::BrokerMode::kChecked ? "Checked" : "Fast";
}

int HostTest::RunWithEachFault(qevhost::Facility facility,
                               const std::function<void()>& op, int max_runs) {
  for (int n = 1; n <= max_runs; ++n) {
    const qevhost::LiveCounts before = broker_->live();
    broker_->FailNth(facility, n);
    op();
    // Has to be read before ClearFaults, so that the result belongs to this run.
    const bool faulted = broker_->faults_injected() > 0;
    broker_->ClearFaults();
    // An operation that makes three calls of the facility faults in runs 1 to 3 and answers 4.
    if (!faulted) return n;
    const qevhost::LiveCounts after = broker_->live();
    EXPECT_EQ(before, after)
        << "with call " << n << " failing: before " << before.ToString()
        << ", after " << after.ToString();
    // Stops at the first imbalance, so one leak does not fail every later run.
    if (before != after) return n;
  }
  ADD_FAILURE() << "the operation still met a fault after " << max_runs
                << " runs";
  return max_runs;
}
