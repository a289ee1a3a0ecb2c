// The validator's use of POSObjectStatics as a client of the library's own
// property interfaces.
#ifndef QEV_VALIDATOR_POS_OBJECT_STATICS_H_
#define QEV_VALIDATOR_POS_OBJECT_STATICS_H_

#include "pos/cpos_object.h"

namespace NPOSValidatorImpl {

// Hands `object` to POSObjectStatics' DebugDump; does nothing when the
// interface cannot be had.
void DebugDump(const CPOSObject& object);

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_POS_OBJECT_STATICS_H_
