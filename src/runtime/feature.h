// Feature: what one feature folder (pos/, streamer/, validator/, utils/)
// publishes, in the form the module's feature table (module/features.h)
// walks at initialisation and termination.
#ifndef QEV_RUNTIME_FEATURE_H_
#define QEV_RUNTIME_FEATURE_H_

#include <cstddef>

namespace QEV_T_MT {

// One published interface: its name and the step that registers its rows,
// which answers false at the first refusal (rows already in stay).
struct PublishedInterface {
  const char* name;
  bool (*register_rows)();
};

// The two names of one kind of container the feature makes: the
// implementation name under which a published procedure finds its object
// again, and the interface name. Their atoms are made at initialisation
// (QEVNameAtoms), in the order of the feature table.
struct ContainerNames {
  const char* impl_name;
  const char* interface_name;
};

// The order in which termination removes a feature's interfaces.
enum class UnregisterOrder { kAsRegistered, kReversed };

struct Feature {
  // In the order initialisation registers them.
  const PublishedInterface* interfaces;
  size_t interface_count;
  UnregisterOrder unregister_order;
  // The kinds of container it makes, if any.
  const ContainerNames* containers;
  size_t container_count;

  // The interface termination removes at position i of this feature.
  constexpr const char* UnregisterName(size_t i) const {
    return interfaces[unregister_order == UnregisterOrder::kAsRegistered
                          ? i
                          : interface_count - 1 - i]
        .name;
  }
};

// A feature record over constant arrays of its interfaces and of the kinds
// of container it makes.
template <size_t N, size_t K>
constexpr Feature MakeFeature(const PublishedInterface (&interfaces)[N],
                              UnregisterOrder order,
                              const ContainerNames (&containers)[K]) {
  return Feature{interfaces, N, order, containers, K};
}

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_FEATURE_H_
