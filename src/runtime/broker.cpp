#include "runtime/broker.h"

namespace QEV_T_MT {
namespace bootstrap_record {

QEVBootstrapProcs record;

}  // namespace bootstrap_record

void ReportFailureText(const char* message) noexcept {
  if (bootstrap_record::record.reportError != nullptr)
    bootstrap_record::record.reportError(message);
}

void UnregisterInterface(const char* iface) noexcept {
  if (bootstrap_record::record.unregisterInterface != nullptr) {
    bootstrap_record::record.unregisterInterface(iface);
  }
}

}  // namespace QEV_T_MT
