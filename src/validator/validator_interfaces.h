// POSValidatorInterface and POSStructValidatorInterface: the procedures
// through which clients make validators, attach callbacks, validate values
// and check schemas. Every procedure reports a failure through the broker and
// answers its failure value (0, null, or nothing).
#ifndef QEV_VALIDATOR_VALIDATOR_INTERFACES_H_
#define QEV_VALIDATOR_VALIDATOR_INTERFACES_H_

namespace NPOSValidatorImpl {

// Registers POSValidatorInterface, then POSStructValidatorInterface; false
// at the first refusal. Called once at initialisation; termination
// unregisters both names (the struct-validator interface first).
bool RegisterValidatorInterfaces();

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_VALIDATOR_INTERFACES_H_
