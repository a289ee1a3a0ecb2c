#include "platform/process_detach.h"

#include <windows.h>

namespace qev_platform {
namespace {

void (*g_detachHandler)() = nullptr;

}  // namespace

void ArmProcessDetach(void (*handler)()) {
  if (g_detachHandler == nullptr) g_detachHandler = handler;
}

}  // namespace qev_platform

// The module's entry point. The C runtime's start-up code calls it after
// constructing the module's static objects and, at process detach, before
// destroying them, so the detach handler runs while they still exist. Every
// notification answers success; only process detach does anything.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    void (*handler)() = qev_platform::g_detachHandler;
    qev_platform::g_detachHandler = nullptr;
    if (handler != nullptr) handler();
  }
  return TRUE;
}
