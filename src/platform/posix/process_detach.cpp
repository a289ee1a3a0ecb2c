#include "platform/process_detach.h"

// The C++ runtime's registration of exit handlers per shared object (what
// atexit does inside a shared object), and the handle of this module.
extern "C" int __cxa_atexit(void (*handler)(void*), void* argument,
                            void* object);
extern "C" void* __dso_handle;

namespace qev_platform {
namespace {

void (*g_detachHandler)() = nullptr;

// Registered for this module's handle (as atexit from inside the module
// does, but without the atexit symbol, which a sanitizer runtime may replace
// by one that forgets the module), so it runs when the module is closed as
// well as at process exit. Handlers run in the reverse order of their
// registration, so this one runs before the destructors of the static
// objects constructed before it was registered.
void RunDetachHandler(void*) {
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
  __cxa_atexit(RunDetachHandler, nullptr, &__dso_handle);
}

}  // namespace qev_platform
