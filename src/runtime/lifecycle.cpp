/*
 * Drives the module from start-up to shut-down. Initialize connects to the broker, acquires the
 * core tables, fills the error slots, runs the lazy elements, makes the name atoms and registers
 * the interfaces, in that order because later steps call through what earlier ones set up.
 * Terminate goes the other way, and OnProcessDetach covers an unload without it. Both exported
 * paths swallow exceptions.
 */
#include "runtime/lifecycle.h"

#include "platform/process_detach.h"
#include "pos/pos_interfaces.h"
#include "qev/module.h"
#include "qev/pos.h"
#include "qev/streamer.h"
#include "qev/temp_file_stream.h"
#include "qev/utils_dir.h"
#include "qev/validator.h"
#include "runtime/broker.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/lazy_terminate.h"
#include "runtime/name_atoms.h"
#include "streamer/streamer_interface.h"
#include "utils/registration.h"
#include "validator/validator_interfaces.h"

namespace QEV_T_MT {
namespace {

// Set before the bootstrap and kept when it fails, so a second Initialize answers 0 until
// Terminate has run.
bool g_initialized = false;

// Every interface name of the module, in the order termination removes
// them: directory utilities, validators, streamer, property objects.
constexpr const char* kInterfaceNames[] = {
    QEV_UTILS_DIR_INTERFACE,
    QEV_UTILS_TEMP_FILE_STREAM_FACTORY,
    POS_STRUCT_VALIDATOR_INTERFACE,
    POS_VALIDATOR_INTERFACE,
    POS_STREAMER_INTERFACE,
    POS_OBJECT_INTERFACE,
    POS_OBJECT_STATICS,
    POS_NUMBER_INTERFACE,
    POS_STRING_INTERFACE,
    POS_UNICODE_STRING_INTERFACE,
    POS_BIN_DATA_INTERFACE,
    POS_RAW_POINTER_INTERFACE,
    POS_ARRAY_INTERFACE,
    POS_DICT_INTERFACE,
    POS_DICT_ITERATOR_INTERFACE,
};

template <class Proc>
Proc LookUpBootstrap(QEVLookupProc lookup, const char* name) {
  return reinterpret_cast<Proc>(lookup(QEV_BOOTSTRAP_INTERFACE, name, name));
}

// Stores the lookup procedure and the five bootstrap procedures. All five
// are looked up before any answer is tested.
bool ConnectToBroker(QEVLookupProc lookup) {
  if (lookup == nullptr) return false;
  QEVBootstrapProcs& broker = Broker();
  // Stored before anything can fail, because ShutDownBootstrap takes a non-null lookup as the sign
  // that there is something to clean up.
  broker.lookup = lookup;
#define QEV_LOOK_UP_BOOTSTRAP(method, procType, ctype) \
  ctype method = LookUpBootstrap<ctype>(lookup, procType);
  QEV_BOOTSTRAP_METHODS(QEV_LOOK_UP_BOOTSTRAP)
#undef QEV_LOOK_UP_BOOTSTRAP
  broker.registerProcAddress = QEVRegisterProcAddress;
  broker.reportError = QEVReportError;
  broker.unregisterInterface = QEVUnregisterInterface;
  broker.getUnregisterCountAddr = QEVGetUnregisterCountAddr;
  broker.isMultiThreaded = QEVIsMultiThreaded;
  if (QEVRegisterProcAddress == nullptr || QEVReportError == nullptr ||
      QEVUnregisterInterface == nullptr ||
      QEVGetUnregisterCountAddr == nullptr || QEVIsMultiThreaded == nullptr) {
    return false;
  }
  // Needed before the first table acquisition, since a fetch compares its table with this counter.
  broker.unregisterCounter = QEVGetUnregisterCountAddr();
  return broker.unregisterCounter != nullptr;
}

// Takes core errors 0 and 1 into the two slots; false without core error 0.
bool FillErrorSlots() {
  // The temporary adopts the reference GetCoreError answered, the assignment adds one for the
  // slot, and the temporary's destructor releases its own, so the slot ends up with one.
  CatchAllErrorSlot() = CQEVError(HostError().GetCoreError(QEV_CORE_ERROR_ANY),
                                  CQEVError::AdoptTag());
  OutOfMemorySlot() =
      CQEVError(HostError().GetCoreError(QEV_CORE_ERROR_OUT_OF_MEMORY),
                CQEVError::AdoptTag());
  return CatchAllErrorSlot().HasError();
}

bool Bootstrap(QEVLookupProc lookup) {
  if (!ConnectToBroker(lookup)) return false;
  // While this is off, a missing procedure makes an acquisition answer false instead of raising
  // the empty-message error.
  Broker().strictAcquisition = false;
  if (!AcquireHostContainer()) return false;
  if (!AcquireHostError() || !FillErrorSlots()) return false;
  if (!AcquireHostString()) return false;
  AcquireHostMemory();
  Broker().strictAcquisition = true;
  return InitializeLazyTerminates();
}

void UnregisterModuleInterfaces() {
  for (const char* name : kInterfaceNames) UnregisterInterface(name);
}

// Lazy elements and error slots let go while the host tables are still usable; lookup is cleared
// last. After a failed InitializeLazyTerminates this pass still visits the whole list, so
// OnTerminate must cope with a second call or with no earlier OnInitialize.
void ShutDownBootstrap() {
  if (Broker().lookup == nullptr) return;
  TerminateLazyTerminates();
  CatchAllErrorSlot().Clear();
  OutOfMemorySlot().Clear();
  Broker().lookup = nullptr;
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
  // Comes before Bootstrap so that the callback is handed over before the module takes anything
  // from the host.
  qev_platform::ArmProcessDetach(OnProcessDetach);
  try {
    if (!Bootstrap(lookup)) return 0;
    CreateNameAtoms();
    return RegisterModuleInterfaces() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void Terminate() {
  if (!g_initialized) return;
  g_initialized = false;
  // An exception skips the remaining steps, and the flag is already cleared, so a repeated
  // Terminate does not resume them.
  try {
    UnregisterModuleInterfaces();
    DestroyNameAtoms();
    ShutDownBootstrap();
  } catch (...) {
  }
}

}  // namespace

// A refusal leaves the earlier subsystems registered; Terminate removes them by name.
bool RegisterModuleInterfaces() {
  if (!NPOSObjectImpl::RegisterPropertyInterfaces()) return false;
  if (!NPOSStreamerImpl::RegisterStreamerInterface()) return false;
  if (!NPOSValidatorImpl::RegisterValidatorInterfaces()) return false;
  if (!NQEVUtilsImpl::RegisterUtilsInterfaces()) return false;
  return true;
}

}  // namespace QEV_T_MT

uint32_t QEV_CALL QEVUtilsGetVersion(void) { return QEV_UTILS_VERSION; }

int32_t QEV_CALL QEVUtilsInitialize(QEVLookupProc lookup) {
  return QEV_T_MT::Initialize(lookup);
}

void QEV_CALL QEVUtilsTerminate(void) { QEV_T_MT::Terminate(); }
