// Checking a client's schema against the built-in schema of schemas.
#ifndef QEV_VALIDATOR_SCHEMA_CHECK_H_
#define QEV_VALIDATOR_SCHEMA_CHECK_H_

#include "handles/cpos_object.h"
#include "qev/validator.h"

namespace NPOSValidatorImpl {

// True when `schema` is a valid schema: a dictionary of type definitions
// that uses no type name other than the built-in ones and its own keys.
// Otherwise every message goes to `errorProc` (when not null) and the answer
// is false. Keeps nothing between calls.
bool ValidateSchema(const CPOSObject& schema, POSValidatorErrorProc errorProc);

// The known-name check, the callback ValidateSchema files under the type
// name TypeName: accepts a string naming a member of the known-names
// dictionary given as client data (a CPOSDict*). A name it does not know
// becomes "Cannot locate definition of type " and the name in
// `errorBuffer` (when not null); it never raises.
int32_t QEV_CALL KnownNameCheck(QEVContainer value, QEVAtom typeName,
                                QEVSharedBuff errorBuffer, void* clientData);

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_SCHEMA_CHECK_H_
