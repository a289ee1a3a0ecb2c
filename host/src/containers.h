// Making, finding and destroying containers inside the host. Host streams are
// containers whose check value is kLiveStream and whose instance is the
// HostStream.
#ifndef QEVHOST_SRC_CONTAINERS_H_
#define QEVHOST_SRC_CONTAINERS_H_

#include <vector>

#include "qev/container.h"
#include "state.h"

namespace qevhost {

// Further instances of a container, and the source a clone keeps alive.
struct ContainerExtras {
  struct Instance {
    AtomRecord* name;  // host reference
    void* instance;
    QEVReleaseProc destroy;
  };
  std::vector<Instance> instances;
  ContainerRecord* clone_of = nullptr;  // holds one reference
};

// A new container with no reference. `impl` and `iface` may be null; the
// container takes host references on them. False when out of memory (then
// nothing is made and `destroy` is not called).
bool MakeContainer(Broker::State* state, void* instance, AtomRecord* impl,
                   QEVReleaseProc destroy, AtomRecord* iface, uint32_t check,
                   ContainerRecord** out);

// Drops one reference; the last destroys the container.
void ReleaseContainer(Broker::State* state, ContainerRecord* container);

inline QEVContainer Handle(ContainerRecord* container) {
  return reinterpret_cast<QEVContainer>(container);
}

}  // namespace qevhost

#endif  // QEVHOST_SRC_CONTAINERS_H_
