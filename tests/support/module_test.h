// The fixture of suites that exercise the module linked in (qevutils_static):
// a reference host broker, the module initialised with its lookup procedure
// before each test and terminated after it, and the check of HostTest that
// nothing is left alive in the host.
#ifndef QEV_TESTS_SUPPORT_MODULE_TEST_H_
#define QEV_TESTS_SUPPORT_MODULE_TEST_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qev/qev.h"
#include "support/host_test.h"

class ModuleTest : public HostTest {
 protected:
  // Initialises the module; the test stops when it does not answer 1.
  void SetUp() override;
  // Terminates the module, then checks the host.
  void TearDown() override;

  // The procedure the module published under (iface, method, procType),
  // with its own type; a failure of the test when there is none.
  template <class Proc>
  Proc Published(const char* iface, const char* method, const char* procType) {
    Proc proc = broker().Find<Proc>(iface, method, procType);
    EXPECT_NE(proc, nullptr) << iface << " " << method << " " << procType;
    return proc;
  }

  // The texts reported through QEVReportError since the last call, oldest
  // first.
  std::vector<std::string> TakeReports();
};

#endif  // QEV_TESTS_SUPPORT_MODULE_TEST_H_
