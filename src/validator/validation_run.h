// ValidationRun: one validation of a value against a type of a
// StructValidator's schema. The run resolves each type name once, the first
// time it meets it: what the name stands for (a built-in type, a category of
// definition, or nothing), the keywords of its definition and its callback.
// Later checks of the same name use that resolution until a callback runs;
// a callback may change the schema or the registry, so every name met after
// it is resolved again. A run lives on the stack of one Validate call and is
// not thread-safe.
#ifndef QEV_VALIDATOR_VALIDATION_RUN_H_
#define QEV_VALIDATOR_VALIDATION_RUN_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "pos/cpos_handles.h"
#include "runtime/string_atom.h"
#include "validator/bounded_format.h"
#include "validator/callback_registry.h"
#include "validator/message_list.h"
#include "validator/struct_validator.h"

namespace NPOSValidatorImpl {

// What a type name stands for.
enum class TypeKind : uint8_t {
  // Built-in types; a value of the type passes.
  kAny,
  kBool,
  kInt,
  kReal,
  kString,
  kUnicodeString,
  kBinData,
  kRawPtr,
  kObjRef,
  // A name without a definition.
  kUndefined,
  // Definitions, by category.
  kNumber,  // "int" or "real": the kind test of `base`, then the bounds
  kStringDef,
  kUnicodeStringDef,
  kBinDataDef,
  kPointerDef,  // "rawptr", "qevobjref", "vxbaseobjref": the test of `base`
  kArray,
  kDict,
  kUnion,
  kIntersection,
};

// A number keyword of a definition; absent when missing or not a number.
struct Bound {
  bool present = false;
  double value = 0.0;
};

// A resolved type name: its atom, kind, and the keywords its category reads.
struct TypeInfo {
  QEV_T_MT::CQEVStringAtom name;
  TypeKind kind = TypeKind::kUndefined;
  // kNumber and kPointerDef: the built-in kind test.
  TypeKind base = TypeKind::kAny;
  // The definition's callback; a null callback when there is none.
  CallbackEntry callback;

  // Numbers.
  Bound min, max, minExcl, maxExcl;
  // Strings, Unicode strings, binary data and arrays.
  Bound minLen, maxLen;
  // Strings and binary data.
  std::optional<CPOSString> illegalChars;
  std::optional<CPOSArray> oneOf;
  // Arrays: the type of every element, or the types one per element.
  std::optional<CPOSString> memberType;
  const char* memberTypeText = nullptr;
  std::optional<CPOSArray> memberTypes;
  // Dictionaries.
  std::optional<CPOSString> keyType;
  std::optional<CPOSString> valueType;
  std::optional<CPOSDict> required;
  std::optional<CPOSDict> optional;
  // The keys of `required` in the order its iterator gives them.
  std::vector<QEV_T_MT::CQEVStringAtom> requiredKeys;
  // Unions and intersections.
  std::optional<CPOSArray> set;

  // Checks using this resolution now; a resolution replaced while in use
  // is deleted by the last of them.
  int pins = 0;
  bool replaced = false;
};

class ValidationRun {
 public:
  explicit ValidationRun(const StructValidator& validator);
  ValidationRun(const ValidationRun&) = delete;
  ValidationRun& operator=(const ValidationRun&) = delete;
  ~ValidationRun();

  // Errors counted by one check; zero means valid. A failed union counts one
  // error whatever the number of its messages.
  using ErrorCount = int64_t;

  // Checks `value` against the type named by the interned text `typeName`,
  // adding its messages to `messages`. `depth` counts the nested checks
  // above this one; past the nesting limit the validation fails.
  ErrorCount ValidateType(const char* typeName, const CPOSObject& value,
                          MessageList& messages, int depth);

 private:
  // Holds a resolution in use for the scope of a check.
  class Pin {
   public:
    explicit Pin(TypeInfo* info) : info_(info) { ++info_->pins; }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    ~Pin() {
      if (--info_->pins == 0 && info_->replaced) delete info_;
    }

   private:
    TypeInfo* info_;
  };

  // The resolution of `typeName`, made when the name was not met yet or a
  // callback ran since.
  TypeInfo* Lookup(const char* typeName);
  TypeInfo* Resolve(const char* typeName);
  void ResolveDefinition(TypeInfo& info, const CPOSDict& definition);

  // The built-in kind test of `kind`: the message of its failure, or null.
  const char* KindFailure(TypeKind kind, const CPOSObject& value) const;
  ErrorCount CheckDefinition(const TypeInfo& info, const CPOSObject& value,
                             MessageList& messages, int depth);
  ErrorCount RunCallback(const TypeInfo& info, const CPOSObject& value,
                         MessageList& messages);

  // Scalar categories: the value's kind first, then every keyword test.
  ErrorCount CheckNumber(const TypeInfo& info, const CPOSObject& value,
                         MessageList& messages) const;
  ErrorCount CheckString(const TypeInfo& info, const CPOSObject& value,
                         MessageList& messages) const;
  ErrorCount CheckUnicodeString(const TypeInfo& info, const CPOSObject& value,
                                MessageList& messages) const;
  ErrorCount CheckBinData(const TypeInfo& info, const CPOSObject& value,
                          MessageList& messages) const;
  // The length keywords shared by the string and binary-data checks.
  ErrorCount CheckLengthBounds(const TypeInfo& info, double length,
                               const char* tooShort, const char* tooLong,
                               MessageList& messages) const;
  // True when `text` equals an element of the definition's "oneof" array, or
  // when there is none.
  bool IsOneOf(const TypeInfo& info, const char* text) const;

  // Compound categories: they check nested values with lists of their own
  // and copy the nested messages over with a prefix.
  ErrorCount CheckArray(const TypeInfo& info, const CPOSObject& value,
                        MessageList& messages, int depth);
  ErrorCount CheckDict(const TypeInfo& info, const CPOSObject& value,
                       MessageList& messages, int depth);
  ErrorCount CheckDictMember(const TypeInfo& info,
                             const QEV_T_MT::CQEVStringAtom& name,
                             const CPOSObject& member, MessageList& messages,
                             int depth);
  ErrorCount CheckUnion(const TypeInfo& info, const CPOSObject& value,
                        MessageList& messages, int depth);
  ErrorCount CheckIntersection(const TypeInfo& info, const CPOSObject& value,
                               MessageList& messages, int depth);

  // Checks `value` against the type `typeName` with a nested list; when it
  // fails, copies the nested messages into `messages` behind the prefix
  // `prefixFormat` formatted with `prefixArgs`.
  ErrorCount CheckNested(const char* typeName, const CPOSObject& value,
                         MessageList& messages, int depth,
                         const char* prefixFormat,
                         std::initializer_list<FormatArg> prefixArgs);

  const StructValidator& validator_;
  const ValidatorWords& words_;
  // Resolutions by the address of their interned name.
  std::unordered_map<const char*, TypeInfo*> types_;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_VALIDATION_RUN_H_
