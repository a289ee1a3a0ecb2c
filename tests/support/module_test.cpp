/*
 * Nests the module's lifetime inside the host's, so the module is terminated before HostTest
 * counts what is alive.
 */
#include "support/module_test.h"

void ModuleTest::SetUp() {
  HostTest::SetUp();
  ASSERT_EQ(QEVUtilsInitialize(broker().lookup()), 1);
}

void ModuleTest::TearDown() {
  QEVUtilsTerminate();
  HostTest::TearDown();
}

std::vector<std::string> ModuleTest::TakeReports() {
  std::vector<std::string> reports = broker().reports();
  broker().ClearReports();
  return reports;
}
