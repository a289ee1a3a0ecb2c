#include "runtime/broker.h"

namespace QEV_T_MT {
namespace {

QEVBootstrapProcs g_broker;

}  // namespace

QEVBootstrapProcs& Broker() { return g_broker; }

uint32_t UnregisterCounter() {
  const volatile uint32_t* counter = g_broker.unregisterCounter;
  return counter != nullptr ? *counter : 0;
}

void ReportFailureText(const char* message) noexcept {
  if (g_broker.reportError != nullptr) g_broker.reportError(message);
}

void UnregisterInterface(const char* iface) noexcept {
  if (g_broker.unregisterInterface != nullptr) {
    g_broker.unregisterInterface(iface);
  }
}

}  // namespace QEV_T_MT
