// The module's reaction to being unloaded without an orderly termination.
#ifndef QEV_PLATFORM_PROCESS_DETACH_H_
#define QEV_PLATFORM_PROCESS_DETACH_H_

namespace qev_platform {

// Arranges for handler to run once when the module is unloaded (the object
// is closed, or the process exits), before the destructors of every static
// object of the module that was constructed before this call. Later calls
// are ignored, so call it once the module's static objects exist.
void ArmProcessDetach(void (*handler)());

}  // namespace qev_platform

#endif  // QEV_PLATFORM_PROCESS_DETACH_H_
