#include "qev/qev.h"
#include "qevhost/broker.h"
#include "qevhost/handles.h"
#include "support/host_test.h"

namespace {

using BrokerTest = HostTest;

TEST_F(BrokerTest, LooksUpTheBootstrapProcedures) {
  QEVLookupProc lookup = broker().lookup();
#define QEVHOST_EXPECT_BOOTSTRAP(method, type, ctype) \
  EXPECT_NE(lookup(QEV_BOOTSTRAP_INTERFACE, #method, type), nullptr) << #method;
  QEV_BOOTSTRAP_METHODS(QEVHOST_EXPECT_BOOTSTRAP)
#undef QEVHOST_EXPECT_BOOTSTRAP
  EXPECT_EQ(lookup("QEV", "QEVReportError", "wrong type"), nullptr);
  EXPECT_EQ(broker().lookup_calls(), 6);
}

}  // namespace
