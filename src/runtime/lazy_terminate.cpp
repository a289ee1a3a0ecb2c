/*
 * Runs the module's lifecycle passes over one list of static objects that link themselves in when
 * constructed. The passes walk from the head and unlink nothing, so the same elements serve a
 * later initialisation.
 */
#include "runtime/lazy_terminate.h"

namespace QEV_T_MT {
namespace {

// Constant-initialised: it exists before the first element is constructed.
QEVLazyTerminateList g_lazyTerminates;

bool InitializeOne(LazyTerminate& element) {
  try {
    return element.OnInitialize();
  } catch (...) {
    return false;
  }
}

}  // namespace

LazyTerminate::LazyTerminate() { LinkAtHead(&g_lazyTerminates, this); }

QEVLazyTerminateList& LazyTerminateList() { return g_lazyTerminates; }

bool InitializeLazyTerminates() {
  for (LazyTerminate* element = g_lazyTerminates.first; element != nullptr;
       element = element->Next()) {
    if (InitializeOne(*element)) continue;
    // With elements A, B, C and B failing, only A is terminated here; B must undo its own partial
    // work.
    for (LazyTerminate* done = g_lazyTerminates.first; done != element;
         done = done->Next()) {
      done->OnTerminate();
    }
    return false;
  }
  return true;
}

void TerminateLazyTerminates() {
  for (LazyTerminate* element = g_lazyTerminates.first; element != nullptr;
       element = element->Next()) {
    element->OnTerminate();
  }
}

void DetachLazyTerminates() {
  for (LazyTerminate* element = g_lazyTerminates.first; element != nullptr;
       element = element->Next()) {
    element->OnProcessDetach();
  }
}

}  // namespace QEV_T_MT
