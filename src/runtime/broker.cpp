#include "runtime/broker.h"

namespace QEV_T_MT {
namespace broker_record {

QEVBootstrapProcs record;

}  // namespace broker_record

void ReportFailureText(const char* message) noexcept {
  if (broker_record::record.reportError != nullptr)
    broker_record::record.reportError(message);
}

void UnregisterInterface(const char* iface) noexcept {
  if (broker_record::record.unregisterInterface != nullptr) {
    broker_record::record.unregisterInterface(iface);
  }
}

}  // namespace QEV_T_MT
