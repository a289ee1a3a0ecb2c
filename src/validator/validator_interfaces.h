// POSValidatorInterface and POSStructValidatorInterface: the procedures
// through which clients make validators, attach callbacks, validate values
// and check schemas. Every procedure reports a failure through the broker and
// answers its failure value (0, null, or nothing).
#ifndef QEV_VALIDATOR_VALIDATOR_INTERFACES_H_
#define QEV_VALIDATOR_VALIDATOR_INTERFACES_H_

namespace NPOSValidatorImpl {

// Register the rows of POSValidatorInterface and of
// POSStructValidatorInterface; false at the first refusal. Called once at
// initialisation, in the order of validator/feature.h.
bool RegisterValidatorInterface();
bool RegisterStructValidatorInterface();

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_VALIDATOR_INTERFACES_H_
