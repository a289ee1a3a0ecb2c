/*
 * Hands a library object over to a new broker container, or destroys it when the broker refuses.
 */
#include "runtime/library_container.h"

#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace QEV_T_MT {

QEVContainer NewLibraryContainer(void* instance, QEVReleaseProc destroy,
                                 const CQEVStringAtom& implName,
                                 const CQEVStringAtom& ifaceName) {
  QEVContainer container = nullptr;
  QEVError error =
      HostContainer().NewFullContainer(&container, instance, implName.Atom(),
                                       destroy, ifaceName.Atom(), 0, 0, 0);
  if (error != nullptr) {
    // Must come before the raise, which does not return; callers must not destroy the instance
    // again.
    destroy(instance);
    QEVThrowError(error);
  }
  return container;
}

}  // namespace QEV_T_MT
