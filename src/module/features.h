// The module's one table of features. Initialisation registers the
// features' interfaces from the first feature to the last; termination
// removes them from the last feature to the first, each feature in its own
// unregister order; the name atoms are made from the features' kinds of
// container in table order. Adding an interface means adding it to its
// feature's record (<folder>/feature.h), and a new feature means one row
// here.
#ifndef QEV_MODULE_FEATURES_H_
#define QEV_MODULE_FEATURES_H_

#include <array>
#include <cstddef>

#include "pos/feature.h"
#include "qev/qev.h"
#include "runtime/feature.h"
#include "runtime/name_atoms.h"
#include "streamer/feature.h"
#include "utils/feature.h"
#include "validator/feature.h"

namespace QEV_T_MT {

inline constexpr const Feature* kFeatures[] = {
    &NPOSObjectImpl::kFeature,
    &NPOSStreamerImpl::kFeature,
    &NPOSValidatorImpl::kFeature,
    &NQEVUtilsImpl::kFeature,
};

constexpr size_t CountInterfaces() {
  size_t count = 0;
  for (const Feature* feature : kFeatures) count += feature->interface_count;
  return count;
}

inline constexpr size_t kInterfaceCount = CountInterfaces();

// Every interface name of the module, in the order termination removes them.
constexpr std::array<const char*, kInterfaceCount> TerminationOrder() {
  std::array<const char*, kInterfaceCount> names{};
  size_t next = 0;
  for (size_t f = std::size(kFeatures); f-- > 0;) {
    for (size_t i = 0; i < kFeatures[f]->interface_count; ++i) {
      names[next++] = kFeatures[f]->UnregisterName(i);
    }
  }
  return names;
}

inline constexpr std::array<const char*, kInterfaceCount> kInterfaceNames =
    TerminationOrder();

// The texts of the name atoms (QEVNameAtoms): each feature's kinds of
// container in table order, the implementation name before the interface
// name.
constexpr std::array<const char*, kNameAtomCount> NameAtomTexts() {
  std::array<const char*, kNameAtomCount> texts{};
  size_t next = 0;
  for (const Feature* feature : kFeatures) {
    for (size_t i = 0; i < feature->container_count; ++i) {
      texts[next++] = feature->containers[i].impl_name;
      texts[next++] = feature->containers[i].interface_name;
    }
  }
  return texts;
}

constexpr size_t CountContainerKinds() {
  size_t count = 0;
  for (const Feature* feature : kFeatures) count += feature->container_count;
  return count;
}

static_assert(2 * CountContainerKinds() == kNameAtomCount,
              "QEVNameAtoms holds two atoms per kind of container");

inline constexpr std::array<const char*, kNameAtomCount> kNameAtomTexts =
    NameAtomTexts();

namespace features_check {

constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

#define QEV_MODULE_NAME_ROW_(name) name,
inline constexpr const char* kPublishedNames[] = {
    QEV_UTILS_MODULE_INTERFACES(QEV_MODULE_NAME_ROW_)};
#undef QEV_MODULE_NAME_ROW_

constexpr bool TableMatchesPublishedNames() {
  if (std::size(kPublishedNames) != kInterfaceCount) return false;
  for (size_t i = 0; i < kInterfaceCount; ++i) {
    if (!SameText(kPublishedNames[i], kInterfaceNames[i])) return false;
  }
  return true;
}

}  // namespace features_check

static_assert(features_check::TableMatchesPublishedNames(),
              "the feature table and QEV_UTILS_MODULE_INTERFACES disagree");

}  // namespace QEV_T_MT

#endif  // QEV_MODULE_FEATURES_H_
