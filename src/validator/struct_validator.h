// StructValidator: checks property objects against the types of a schema, a
// dictionary of type definitions. The validator reads its schema, registry
// and words during a validation and keeps nothing from one validation to the
// next; every message list it makes lives only for the check that made it.
#ifndef QEV_VALIDATOR_STRUCT_VALIDATOR_H_
#define QEV_VALIDATOR_STRUCT_VALIDATOR_H_

#include <cstdint>

#include "pos/cpos_handles.h"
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

 private:
  // Errors counted by one check; zero means valid. A failed union counts one
  // error whatever the number of its messages.
  using ErrorCount = int64_t;

  // `depth` counts the nested checks above this one; past the nesting limit
  // the validation fails.
  ErrorCount ValidateType(const QEV_T_MT::CQEVStringAtom& typeName,
                          const CPOSObject& value, const CPOSArray& messages,
                          int depth) const;

  enum class BuiltinResult { kNotBuiltin, kPassed, kFailed };
  BuiltinResult CheckBuiltinType(const QEV_T_MT::CQEVStringAtom& typeName,
                                 const CPOSObject& value,
                                 const CPOSArray& messages) const;
  ErrorCount CheckDefinition(const QEV_T_MT::CQEVStringAtom& typeName,
                             const CPOSObject& value, const CPOSArray& messages,
                             int depth) const;
  ErrorCount RunCallback(const QEV_T_MT::CQEVStringAtom& typeName,
                         const CPOSObject& value,
                         const CPOSArray& messages) const;

  // Scalar categories: the value's kind first, then every keyword test.
  ErrorCount CheckNumber(const QEV_T_MT::CQEVStringAtom& category,
                         const CPOSDict& definition, const CPOSObject& value,
                         const CPOSArray& messages) const;
  ErrorCount CheckString(const CPOSDict& definition, const CPOSObject& value,
                         const CPOSArray& messages) const;
  ErrorCount CheckUnicodeString(const CPOSDict& definition,
                                const CPOSObject& value,
                                const CPOSArray& messages) const;
  ErrorCount CheckBinData(const CPOSDict& definition, const CPOSObject& value,
                          const CPOSArray& messages) const;
  // The length keywords shared by the string and binary-data checks.
  ErrorCount CheckLengthBounds(const CPOSDict& definition, double length,
                               const char* tooShort, const char* tooLong,
                               const CPOSArray& messages) const;
  // True when `text` equals an element of the definition's "oneof" array, or
  // when there is none.
  bool IsOneOf(const CPOSDict& definition, const char* text) const;

  // Compound categories: they check nested values with fresh lists and copy
  // the nested messages over with a prefix.
  ErrorCount CheckArray(const CPOSDict& definition, const CPOSObject& value,
                        const CPOSArray& messages, int depth) const;
  ErrorCount CheckDict(const CPOSDict& definition, const CPOSObject& value,
                       const CPOSArray& messages, int depth) const;
  // The keywords of a "dict" definition, each empty when absent or of
  // another kind; read once per checked dictionary.
  struct DictKeywords {
    CPOSString keyType;
    CPOSString valueType;
    CPOSDict required;
    CPOSDict optional;
  };
  ErrorCount CheckDictMember(const DictKeywords& keywords, const char* name,
                             const CPOSObject& member,
                             const CPOSArray& messages, int depth) const;
  ErrorCount CheckUnion(const CPOSDict& definition, const CPOSObject& value,
                        const CPOSArray& messages, int depth) const;
  ErrorCount CheckIntersection(const CPOSDict& definition,
                               const CPOSObject& value,
                               const CPOSArray& messages, int depth) const;

  // Checks `value` against the type named `typeName` with a nested list;
  // when it fails, copies the nested messages into `messages` behind the
  // prefix that `makePrefix` makes.
  template <class MakePrefix>
  ErrorCount CheckNested(const char* typeName, const CPOSObject& value,
                         const CPOSArray& messages, int depth,
                         MakePrefix makePrefix) const;

  CallbackRegistry registry_;
  // Empty when the schema given was not a dictionary.
  CPOSDict schema_;
  ValidatorWords words_;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_STRUCT_VALIDATOR_H_
