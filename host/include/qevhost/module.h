// A module loaded from a file and driven through its three exports.
//
// Load resolves QEVUtilsGetVersion, QEVUtilsInitialize and QEVUtilsTerminate;
// on failure error() says why (the loader's own message). The destructor
// terminates a module that was initialised and not terminated, then unloads
// it. Unload() alone does not terminate, so that unloading without the
// orderly shutdown can be exercised.
#ifndef QEVHOST_MODULE_H_
#define QEVHOST_MODULE_H_

#include <cstdint>
#include <string>

#include "qev/module.h"

namespace qevhost {

class Broker;

class Module {
 public:
  Module() = default;
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Loads the file and resolves the three exports. False (and error()) when
  // the file cannot be loaded or an export is missing; nothing stays loaded.
  bool Load(const std::string& path);
  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  // The exports. Without a loaded module Version() answers 0, Initialize()
  // false (and error()) and Terminate() does nothing.
  uint32_t Version() const;
  // Calls QEVUtilsInitialize with the broker's lookup procedure.
  bool Initialize(const Broker& broker);
  void Terminate();

  // Unloads the file. False (and error()) when the loader refuses.
  bool Unload();

  QEVUtilsGetVersionProc get_version_proc() const { return get_version_; }
  QEVUtilsInitializeProc initialize_proc() const { return initialize_; }
  QEVUtilsTerminateProc terminate_proc() const { return terminate_; }

 private:
  void Forget();

  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
  bool needs_terminate_ = false;
  QEVUtilsGetVersionProc get_version_ = nullptr;
  QEVUtilsInitializeProc initialize_ = nullptr;
  QEVUtilsTerminateProc terminate_ = nullptr;
};

}  // namespace qevhost

#endif  // QEVHOST_MODULE_H_
