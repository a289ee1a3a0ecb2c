// The validators' record in the module's feature table: termination removes
// the struct-validator interface first.
#ifndef QEV_VALIDATOR_FEATURE_H_
#define QEV_VALIDATOR_FEATURE_H_

#include "qev/validator.h"
#include "runtime/feature.h"
#include "validator/validator_interfaces.h"

namespace NPOSValidatorImpl {

inline constexpr QEV_T_MT::PublishedInterface kPublishedInterfaces[] = {
    {POS_VALIDATOR_INTERFACE, &RegisterValidatorInterface},
    {POS_STRUCT_VALIDATOR_INTERFACE, &RegisterStructValidatorInterface},
};

inline constexpr QEV_T_MT::ContainerNames kContainers[] = {
    {"POSValidatorImpl", POS_VALIDATOR_INTERFACE},
};

inline constexpr QEV_T_MT::Feature kFeature = QEV_T_MT::MakeFeature(
    kPublishedInterfaces, QEV_T_MT::UnregisterOrder::kReversed, kContainers);

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_FEATURE_H_
