// The streamer's record in the module's feature table.
#ifndef QEV_STREAMER_FEATURE_H_
#define QEV_STREAMER_FEATURE_H_

#include "qev/streamer.h"
#include "runtime/feature.h"
#include "streamer/streamer_interface.h"

namespace NPOSStreamerImpl {

// Pairs the interface name with the function that registers its procedures and answers whether
// that worked.
inline constexpr QEV_T_MT::PublishedInterface kPublishedInterfaces[] = {
    {POS_STREAMER_INTERFACE, &RegisterStreamerInterface},
};

inline constexpr QEV_T_MT::ContainerNames kContainers[] = {
    {"POSStreamerImpl", POS_STREAMER_INTERFACE},
};

// With one published interface the order has no effect within this table; it matters once a second
// row is added.
inline constexpr QEV_T_MT::Feature kFeature = QEV_T_MT::MakeFeature(
    kPublishedInterfaces, QEV_T_MT::UnregisterOrder::kAsRegistered,
    kContainers);

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_FEATURE_H_
