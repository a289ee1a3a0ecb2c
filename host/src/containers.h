// Making, finding and destroying containers inside the host. Host streams are
// containers whose check value is kLiveStream and whose instance is the
// HostStream.
#ifndef QEVHOST_SRC_CONTAINERS_H_
#define QEVHOST_SRC_CONTAINERS_H_

#include <memory>
#include <vector>

#include "qev/container.h"
#include "state.h"

namespace qevhost {

// What a container has beyond its record, in the broker's extras table
// (flag kHasExtras): further instances, the source a clone keeps alive, and
// the primary instance's destroy procedure when its implementation name does
// not carry it.
struct ContainerExtras {
  struct Instance {
    AtomRecord* name;  // host reference
    void* instance;
    QEVReleaseProc destroy;
  };
  std::vector<Instance> instances;
  ContainerRecord* clone_of = nullptr;  // holds one reference
  QEVReleaseProc destroy = nullptr;
};

// A new container of kind `kind` (kLiveContainer or kLiveStream) with no
// reference. `impl` and `iface` may be null; the container holds them (a
// host reference each on a checked broker, pinned on a fast one). `extras`,
// when given, goes into the extras table. False when out of memory (then
// nothing is made and `destroy` is not called).
bool MakeContainer(Broker::State* state, void* instance, AtomRecord* impl,
                   QEVReleaseProc destroy, AtomRecord* iface, uint32_t kind,
                   std::unique_ptr<ContainerExtras> extras,
                   ContainerRecord** out);

// Drops one reference; the last destroys the container.
void ReleaseContainer(Broker::State* state, ContainerRecord* container);

inline QEVContainer Handle(ContainerRecord* container) {
  return reinterpret_cast<QEVContainer>(container);
}

}  // namespace qevhost

#endif  // QEVHOST_SRC_CONTAINERS_H_
