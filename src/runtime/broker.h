// The module's connection to the broker: the lookup procedure, the five
// bootstrap procedures and the address of the unregister counter, stored by
// the bootstrap. Termination forgets only the lookup procedure.
#ifndef QEV_RUNTIME_BROKER_H_
#define QEV_RUNTIME_BROKER_H_

#include <cstdint>

#include "qev/bootstrap.h"

namespace QEV_T_MT {

struct QEVBootstrapProcs {
  QEVLookupProc lookup = nullptr;
  QEVRegisterProcAddressProc register_proc_address = nullptr;
  QEVReportErrorProc report_error = nullptr;
  QEVUnregisterInterfaceProc unregister_interface = nullptr;
  QEVGetUnregisterCountAddrProc get_unregister_count_addr = nullptr;
  QEVIsMultiThreadedProc is_multi_threaded = nullptr;
  const volatile uint32_t* unregister_counter = nullptr;
  // Clear during the bootstrap; set once the four core interfaces are in.
  bool strict_acquisition = false;
};

namespace bootstrap_record {
// Behind BootstrapProcs() and UnregisterCounter(); only broker.cpp defines it.
extern QEVBootstrapProcs record;
}  // namespace bootstrap_record

// The module-wide record of the bootstrap procedures; written only by
// initialisation and termination.
inline QEVBootstrapProcs& BootstrapProcs() { return bootstrap_record::record; }

// The broker's unregister counter, or 0 before the first bootstrap. The
// broker moves it while other threads read it, so it is read as an atomic
// 32-bit load (acquire; a plain load on common processors): the compiler's
// atomic built-in where there is one, since the counter is the host's plain
// word and not a std::atomic of ours.
inline uint32_t UnregisterCounter() {
  const volatile uint32_t* counter =
      bootstrap_record::record.unregister_counter;
  if (counter == nullptr) return 0;
#if defined(__GNUC__) || defined(__clang__)
  return __atomic_load_n(counter, __ATOMIC_ACQUIRE);
#else
  return *counter;
#endif
}

// Hands message to QEVReportError; dropped when the broker supplied none.
void ReportFailureText(const char* message) noexcept;

// Removes every row of iface; does nothing without a broker.
void UnregisterInterface(const char* iface) noexcept;

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_BROKER_H_
