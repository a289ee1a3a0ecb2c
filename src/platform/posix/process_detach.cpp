#include "platform/process_detach.h"

#include <cstdlib>

namespace qev_platform {
namespace {

void (*g_detachHandler)() = nullptr;

// Registered with atexit from inside the module, so it runs when the module
// is closed as well as at process exit. Handlers run in the reverse order of
// their registration, so this one runs before the destructors of the static
// objects constructed before it was registered.
void RunDetachHandler() {
  void (*handler)() = g_detachHandler;
  g_detachHandler = nullptr;
  if (handler != nullptr) handler();
}

}  // namespace

void ArmProcessDetach(void (*handler)()) {
  static bool armed = false;
  if (armed) return;
  armed = true;
  g_detachHandler = handler;
  std::atexit(RunDetachHandler);
}

}  // namespace qev_platform
