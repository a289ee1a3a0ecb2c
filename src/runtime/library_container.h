// Wrapping library objects (property objects, iterators, streamers,
// validators, directory objects) in new broker containers.
#ifndef QEV_RUNTIME_LIBRARY_CONTAINER_H_
#define QEV_RUNTIME_LIBRARY_CONTAINER_H_

#include "qev/types.h"
#include "runtime/string_atom.h"

namespace QEV_T_MT {

// Wraps `instance` in a new container under the implementation and interface
// names given; the container carries no reference yet. The broker calls
// `destroy(instance)` when the last reference goes. When no container can be
// made, `destroy(instance)` runs here and the broker's error is raised, so
// the instance is never left without an owner.
QEVContainer NewLibraryContainer(void* instance, QEVReleaseProc destroy,
                                 const CQEVStringAtom& implName,
                                 const CQEVStringAtom& ifaceName);

// The destroy procedure of a container holding a T made with new.
template <class T>
void QEV_CALL DeleteInstance(void* instance) {
  delete static_cast<T*>(instance);
}

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_LIBRARY_CONTAINER_H_
