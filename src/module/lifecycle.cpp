// The module's composition root: the three exports, and the start-up and
// shut-down behind them, which register and remove the features of
// module/features.h.
#include "module/features.h"
#include "platform/process_detach.h"
#include "qev/module.h"
#include "runtime/broker.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/lazy_terminate.h"
#include "runtime/name_atoms.h"

namespace QEV_T_MT {
namespace {

bool g_initialized = false;

template <class Proc>
Proc LookUpBootstrap(QEVLookupProc lookup, const char* name) {
  return reinterpret_cast<Proc>(lookup(QEV_BOOTSTRAP_INTERFACE, name, name));
}

// Stores the lookup procedure and the five bootstrap procedures. All five
// are looked up before any answer is tested.
bool ConnectToBroker(QEVLookupProc lookup) {
  if (lookup == nullptr) return false;
  QEVBootstrapProcs& broker = BootstrapProcs();
  broker.lookup = lookup;
#define QEV_LOOK_UP_BOOTSTRAP(method, procType, ctype) \
  ctype method = LookUpBootstrap<ctype>(lookup, procType);
  QEV_BOOTSTRAP_METHODS(QEV_LOOK_UP_BOOTSTRAP)
#undef QEV_LOOK_UP_BOOTSTRAP
  broker.register_proc_address = QEVRegisterProcAddress;
  broker.report_error = QEVReportError;
  broker.unregister_interface = QEVUnregisterInterface;
  broker.get_unregister_count_addr = QEVGetUnregisterCountAddr;
  broker.is_multi_threaded = QEVIsMultiThreaded;
  if (QEVRegisterProcAddress == nullptr || QEVReportError == nullptr ||
      QEVUnregisterInterface == nullptr ||
      QEVGetUnregisterCountAddr == nullptr || QEVIsMultiThreaded == nullptr) {
    return false;
  }
  broker.unregister_counter = QEVGetUnregisterCountAddr();
  return broker.unregister_counter != nullptr;
}

// Takes core errors 0 and 1 into the two slots; false without core error 0.
bool FillErrorSlots() {
  CatchAllErrorSlot() = CQEVError(HostError().GetCoreError(QEV_CORE_ERROR_ANY),
                                  CQEVError::AdoptTag());
  OutOfMemorySlot() =
      CQEVError(HostError().GetCoreError(QEV_CORE_ERROR_OUT_OF_MEMORY),
                CQEVError::AdoptTag());
  return CatchAllErrorSlot().HasError();
}

bool Bootstrap(QEVLookupProc lookup) {
  if (!ConnectToBroker(lookup)) return false;
  BootstrapProcs().strict_acquisition = false;
  if (!AcquireHostContainer()) return false;
  if (!AcquireHostError() || !FillErrorSlots()) return false;
  if (!AcquireHostString()) return false;
  AcquireHostMemory();
  BootstrapProcs().strict_acquisition = true;
  return InitializeLazyTerminates();
}

// Registers every feature's interfaces, feature after feature, stopping at
// the first refusal: false when one was refused.
bool RegisterModuleInterfaces() {
  for (const Feature* feature : kFeatures) {
    for (size_t i = 0; i < feature->interface_count; ++i) {
      if (!feature->interfaces[i].register_rows()) return false;
    }
  }
  return true;
}

void UnregisterModuleInterfaces() {
  for (const char* name : kInterfaceNames) UnregisterInterface(name);
}

void ShutDownBootstrap() {
  if (BootstrapProcs().lookup == nullptr) return;
  TerminateLazyTerminates();
  CatchAllErrorSlot().Clear();
  OutOfMemorySlot().Clear();
  BootstrapProcs().lookup = nullptr;
}

// The module is unloaded without termination: whatever it still holds in
// the host is abandoned, and the static destructors that run next call
// nothing in the host.
void OnProcessDetach() {
  DetachLazyTerminates();
  SilenceHostReleases();
}

int32_t Initialize(QEVLookupProc lookup) {
  if (g_initialized) return 0;
  g_initialized = true;
  qev_platform::ArmProcessDetach(OnProcessDetach);
  try {
    if (!Bootstrap(lookup)) return 0;
    CreateNameAtoms(kNameAtomTexts.data());
    return RegisterModuleInterfaces() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void Terminate() {
  if (!g_initialized) return;
  g_initialized = false;
  try {
    UnregisterModuleInterfaces();
    DestroyNameAtoms();
    ShutDownBootstrap();
  } catch (...) {
  }
}

}  // namespace
}  // namespace QEV_T_MT

uint32_t QEV_CALL QEVUtilsGetVersion(void) { return QEV_UTILS_VERSION; }

int32_t QEV_CALL QEVUtilsInitialize(QEVLookupProc lookup) {
  return QEV_T_MT::Initialize(lookup);
}

void QEV_CALL QEVUtilsTerminate(void) { QEV_T_MT::Terminate(); }
