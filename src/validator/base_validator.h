// BaseValidator: what every validator kind offers, so that the Validate
// procedure serves any validator held in a validator container.
#ifndef QEV_VALIDATOR_BASE_VALIDATOR_H_
#define QEV_VALIDATOR_BASE_VALIDATOR_H_

#include "handles/cpos_object.h"
#include "qev/validator.h"
#include "runtime/client_base.h"
#include "runtime/string_atom.h"

namespace NPOSValidatorImpl {

// Validators live in host memory and are deleted through this base by the
// release procedure of their container.
class BaseValidator : public QEV_T_MT::CQEVClientBase {
 public:
  BaseValidator() = default;
  BaseValidator(const BaseValidator&) = delete;
  BaseValidator& operator=(const BaseValidator&) = delete;
  virtual ~BaseValidator() = default;

  // True when `value` is of the type `typeName`. Otherwise each message is
  // handed to `errorProc` (when not null) in order, and the answer is false.
  // A failure (an exception) ends the validation and drops its messages.
  virtual bool Validate(const CPOSObject& value,
                        const QEV_T_MT::CQEVStringAtom& typeName,
                        POSValidatorErrorProc errorProc) = 0;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_BASE_VALIDATOR_H_
