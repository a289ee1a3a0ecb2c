// StructValidator: checks property objects against the types of a schema, a
// dictionary of type definitions. The validator reads its schema, registry
// and words during a validation and keeps nothing from one validation to the
// next; each validation is a ValidationRun of its own
// (validator/validation_run.h).
#ifndef QEV_VALIDATOR_STRUCT_VALIDATOR_H_
#define QEV_VALIDATOR_STRUCT_VALIDATOR_H_

#include "handles/cpos_handles.h"
#include "validator/base_validator.h"
#include "validator/callback_registry.h"
#include "validator/validator_words.h"

namespace NPOSValidatorImpl {

class StructValidator : public BaseValidator {
 public:
  // Holds a reference to `schema`, which is not checked: a schema that is not
  // a dictionary defines no types.
  explicit StructValidator(const CPOSObject& schema);

  bool Validate(const CPOSObject& value,
                const QEV_T_MT::CQEVStringAtom& typeName,
                POSValidatorErrorProc errorProc) override;

  // Files `callback` with `clientData` under `typeName`, replacing an earlier
  // one. It runs for values that passed the schema definition of that name;
  // a null callback makes the name behave as if it had none.
  void RegisterCallback(const QEV_T_MT::CQEVStringAtom& typeName,
                        POSValidatorCallbackProc callback, void* clientData);

  const CallbackRegistry& registry() const { return registry_; }
  // Empty when the schema given was not a dictionary.
  const CPOSDict& schema() const { return schema_; }
  const ValidatorWords& words() const { return words_; }

 private:
  CallbackRegistry registry_;
  CPOSDict schema_;
  ValidatorWords words_;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_STRUCT_VALIDATOR_H_
