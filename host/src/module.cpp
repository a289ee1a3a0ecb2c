/*
 * Takes one dynamically loaded module through Load, Initialize, Terminate and Unload. Load
 * resolves three exported procedures and stores them only when all are found; later steps call
 * through those pointers. The destructor runs the steps still outstanding, terminating before it
 * unloads because the module's code must stay mapped while it runs.
 */
#include "qevhost/module.h"

#include "port.h"
#include "qevhost/broker.h"

namespace qevhost {

Module::~Module() {
  if (needs_terminate_) Terminate();
  if (loaded()) Unload();
}

bool Module::Load(const std::string& path) {
  if (loaded()) {
    error_ = "a module is already loaded from " + path_;
    return false;
  }
  error_.clear();
  void* handle = port::OpenLibrary(path, &error_);
  if (handle == nullptr) return false;
  void* get_version =
      port::FindSymbol(handle, QEV_UTILS_GET_VERSION_EXPORT, &error_);
  void* initialize =
      get_version
          ? port::FindSymbol(handle, QEV_UTILS_INITIALIZE_EXPORT, &error_)
          : nullptr;
  void* terminate =
      initialize ? port::FindSymbol(handle, QEV_UTILS_TERMINATE_EXPORT, &error_)
                 : nullptr;
  // Each lookup runs only if the one before it succeeded, so this single check covers all three
  // symbols. Closing writes to a throwaway string, so that error_ keeps the lookup's message.
  if (terminate == nullptr) {
    std::string ignored;
    port::CloseLibrary(handle, &ignored);
    return false;
  }
  handle_ = handle;
  path_ = path;
  get_version_ = reinterpret_cast<QEVUtilsGetVersionProc>(get_version);
  initialize_ = reinterpret_cast<QEVUtilsInitializeProc>(initialize);
  terminate_ = reinterpret_cast<QEVUtilsTerminateProc>(terminate);
  return true;
}

uint32_t Module::Version() const { return loaded() ? get_version_() : 0; }

bool Module::Initialize(const Broker& broker) {
  if (!loaded()) {
    error_ = "no module is loaded";
    return false;
  }
  // Set before the call, so that a module whose initialization fails is still terminated by the
  // destructor.
  needs_terminate_ = true;
  return initialize_(broker.lookup()) != 0;
}

void Module::Terminate() {
  if (!loaded()) return;
  needs_terminate_ = false;
  terminate_();
}

bool Module::Unload() {
  if (!loaded()) return true;
  void* handle = handle_;
  // This also drops a pending termination, so Terminate has to come before Unload.
  Forget();
  return port::CloseLibrary(handle, &error_);
}

void Module::Forget() {
  handle_ = nullptr;
  needs_terminate_ = false;
  get_version_ = nullptr;
  initialize_ = nullptr;
  terminate_ = nullptr;
}

}  // namespace qevhost
