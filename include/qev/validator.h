/* The structure validator. Validate and ValidateSchema call the error
 * procedure (when not null) once per message, and answer 1 when the value is
 * valid. A callback registered for a type name answers non-zero to accept a
 * value; on 0 the text it wrote at the start of the 1024-byte error buffer
 * becomes the message. */
#ifndef QEV_VALIDATOR_H_
#define QEV_VALIDATOR_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

typedef void(QEV_CALL* POSValidatorErrorProc)(const char* message);
typedef int32_t(QEV_CALL* POSValidatorCallbackProc)(QEVContainer value,
                                                    QEVAtom typeName,
                                                    QEVSharedBuff errorBuffer,
                                                    void* clientData);

typedef int32_t(QEV_CALL* POSValidatorValidateProc)(
    QEVContainer validator, QEVContainer value, QEVAtom typeName,
    POSValidatorErrorProc errorProc);

#define POS_VALIDATOR_INTERFACE "POSValidatorInterface"
#define POS_VALIDATOR_METHODS(X) \
  X(Validate, "POSValidatorValidateProc", POSValidatorValidateProc)

typedef QEVContainer(QEV_CALL* POSStructValidatorNewStructValidatorProc)(
    QEVContainer schema);
typedef void(QEV_CALL* POSStructValidatorRegisterCallbackProc)(
    QEVContainer validator, QEVAtom typeName, POSValidatorCallbackProc callback,
    void* clientData);
typedef int32_t(QEV_CALL* POSStructValidatorValidateSchemaProc)(
    QEVContainer schema, POSValidatorErrorProc errorProc);

#define POS_STRUCT_VALIDATOR_INTERFACE "POSStructValidatorInterface"
#define POS_STRUCT_VALIDATOR_METHODS(X)                                \
  X(NewPOSStructValidator, "POSStructValidatorNewStructValidatorProc", \
    POSStructValidatorNewStructValidatorProc)                          \
  X(RegisterCallbackProc, "POSStructValidatorRegisterCallbackProc",    \
    POSStructValidatorRegisterCallbackProc)                            \
  X(ValidateSchema, "POSStructValidatorValidateSchemaProc",            \
    POSStructValidatorValidateSchemaProc)

QEV_EXTERN_C_END

#endif /* QEV_VALIDATOR_H_ */
