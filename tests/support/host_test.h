// The fixture of every suite that runs on the reference host: a broker for
// each test, and the check after it that nothing is left alive in the host.
// The broker is a checked one unless a derived fixture asks for a fast one
// (suites that run on both modes pass their test parameter).
//
// Derived fixtures that load or initialise a module terminate it in their own
// TearDown before calling HostTest::TearDown, which then checks the counts.
#ifndef QEV_TESTS_SUPPORT_HOST_TEST_H_
#define QEV_TESTS_SUPPORT_HOST_TEST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qevhost/broker.h"

class HostTest : public ::testing::Test {
 protected:
  explicit HostTest(qevhost::BrokerMode mode = qevhost::BrokerMode::kChecked);
  ~HostTest() override;

  void SetUp() override;
  // Expects every live count at zero and, unless allowed, no use of a dead
  // handle.
  void TearDown() override;

  qevhost::Broker& broker() { return *broker_; }

  // For tests that use dead or foreign handles on purpose: TearDown then
  // expects exactly this many detected uses.
  void ExpectDeadHandleUses(int64_t count) { expected_dead_uses_ = count; }

  // Runs `op` with the n-th call of `facility` failing, for n = 1, 2, ...,
  // until a run injects no fault, and answers the number of runs. After each
  // run that met a fault the live counts must be what they were before it:
  // `op` releases whatever it made, whether it failed or not.
  int RunWithEachFault(qevhost::Facility facility,
                       const std::function<void()>& op, int max_runs = 100000);

 private:
  std::unique_ptr<qevhost::Broker> broker_;
  int64_t expected_dead_uses_ = 0;
};

// Suites of the broker's behaviour that hold on both modes take the mode as
// their parameter and are instantiated with
//   INSTANTIATE_TEST_SUITE_P(BothModes, Suite, kBothBrokerModes,
//                            BrokerModeName);
// Whatever needs the instrumentation (dead-handle counts, fault injection,
// call counters) stays in suites of their own on a checked broker.
inline const auto kBothBrokerModes = ::testing::Values(
    qevhost::BrokerMode::kChecked, qevhost::BrokerMode::kFast);
std::string BrokerModeName(
    const ::testing::TestParamInfo<qevhost::BrokerMode>& info);

#endif  // QEV_TESTS_SUPPORT_HOST_TEST_H_
