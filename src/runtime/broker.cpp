/*
 * Holds the module's one record of broker procedures and forwards failure texts and interface
 * removals through it, skipping a call whose pointer is null.
 */
#include "runtime/broker.h"

namespace QEV_T_MT {
namespace bootstrap_record {

// The members have constant initialisers, so the record is usable before any dynamic
// initialisation runs.
QEVBootstrapProcs record;

}  // namespace bootstrap_record

void ReportFailureText(const char* message) noexcept {
  if (bootstrap_record::record.report_error != nullptr)
    bootstrap_record::record.report_error(message);
}

void UnregisterInterface(const char* iface) noexcept {
  if (bootstrap_record::record.unregister_interface != nullptr) {
    bootstrap_record::record.unregister_interface(iface);
  }
}

}  // namespace QEV_T_MT
