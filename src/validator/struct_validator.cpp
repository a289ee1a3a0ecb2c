// Resolving type names, the built-in types, the scalar categories and the
// callbacks. The compound categories are in compound_checks.cpp.
#include "validator/struct_validator.h"

#include <cstring>

#include "pos/nesting_limit.h"
#include "runtime/errors.h"
#include "runtime/shared_buffer_ref.h"
#include "validator/copied_text_exception.h"
#include "validator/message_list.h"
#include "validator/number_conversion.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

using QEV_T_MT::CQEVStringAtom;

StructValidator::StructValidator(const CPOSObject& schema)
    : schema_(schema, /*quiet=*/true) {}

bool StructValidator::Validate(const CPOSObject& value,
                               const CQEVStringAtom& typeName,
                               POSValidatorErrorProc errorProc) {
  CPOSArray messages;
  if (ValidateType(typeName, value, messages, 0) == 0) return true;
  if (errorProc == nullptr) {
    messages.DebugDump();
    return false;
  }
  for (uint32_t i = 0; i < messages.Count(); ++i) {
    CPOSString message(messages.GetAt(i, /*quiet=*/true));
    errorProc(message.Get());
  }
  return false;
}

void StructValidator::RegisterCallback(const CQEVStringAtom& typeName,
                                       POSValidatorCallbackProc callback,
                                       void* clientData) {
  registry_.Register(typeName, CallbackEntry{callback, clientData});
}

StructValidator::ErrorCount StructValidator::ValidateType(
    const CQEVStringAtom& typeName, const CPOSObject& value,
    const CPOSArray& messages, int depth) const {
  if (depth > NPOSObjectImpl::kMaxNestingDepth) {
    throw QEV_T_MT::ZORException(texts::kNestedTooDeeply);
  }
  switch (CheckBuiltinType(typeName, value, messages)) {
    case BuiltinResult::kPassed:
      return 0;
    case BuiltinResult::kFailed:
      return 1;
    case BuiltinResult::kNotBuiltin:
      break;
  }
  ErrorCount count = CheckDefinition(typeName, value, messages, depth);
  if (count > 0) return count;
  return RunCallback(typeName, value, messages);
}

StructValidator::BuiltinResult StructValidator::CheckBuiltinType(
    const CQEVStringAtom& typeName, const CPOSObject& value,
    const CPOSArray& messages) const {
  const char* failure = nullptr;
  if (typeName == words_.any) {
    return BuiltinResult::kPassed;
  } else if (typeName == words_.boolean) {
    CPOSNumber number(value, /*quiet=*/true);
    CPOSString string(value, /*quiet=*/true);
    if (!number.IsEmpty()) {
      double v = number.Get();
      if (v != 0.0 && v != 1.0) failure = texts::kBoolNumber;
    } else if (!string.IsEmpty()) {
      // String objects hold interned texts: equal texts, equal addresses.
      const char* text = string.Get();
      if (text != words_.trueWord.Text() && text != words_.falseWord.Text()) {
        failure = texts::kBoolString;
      }
    } else {
      failure = texts::kBoolKind;
    }
  } else if (typeName == words_.integer) {
    CPOSNumber number(value, /*quiet=*/true);
    if (number.IsEmpty()) {
      failure = texts::kIntKind;
    } else if (!IsInt32Value(number.Get())) {
      failure = texts::kIntNotWhole;
    }
  } else if (typeName == words_.real) {
    if (CPOSNumber(value, true).IsEmpty()) failure = texts::kRealKind;
  } else if (typeName == words_.string) {
    if (CPOSString(value, true).IsEmpty()) failure = texts::kStringKind;
  } else if (typeName == words_.unicodeString) {
    if (CPOSUnicodeString(value, true).IsEmpty()) {
      failure = texts::kUnicodeStringKind;
    }
  } else if (typeName == words_.binData) {
    if (CPOSBinData(value, true).IsEmpty()) failure = texts::kBinDataKind;
  } else if (typeName == words_.rawPtr) {
    if (CPOSRawPointer(value, true).IsEmpty()) failure = texts::kRawPtrKind;
  } else if (typeName == words_.qevObjRef || typeName == words_.vxBaseObjRef) {
    if (CPOSQEVObjRef(value, true).IsEmpty()) failure = texts::kObjRefKind;
  } else {
    return BuiltinResult::kNotBuiltin;
  }
  if (failure == nullptr) return BuiltinResult::kPassed;
  messages.Append(CPOSString(failure));
  return BuiltinResult::kFailed;
}

StructValidator::ErrorCount StructValidator::CheckDefinition(
    const CQEVStringAtom& typeName, const CPOSObject& value,
    const CPOSArray& messages, int depth) const {
  CPOSDict definition(CPOSObject(), /*quiet=*/true);
  if (!schema_.IsEmpty()) {
    definition = schema_.GetDict(typeName.Atom(), /*quiet=*/true);
  }
  if (definition.IsEmpty()) {
    AppendMessage(messages, texts::kNoDefinition, {typeName.Text()});
    return 1;
  }
  CPOSString categoryText =
      definition.GetString(words_.category.Atom(), /*quiet=*/true);
  if (categoryText.IsEmpty()) {
    CPOSString failure =
        FormatIntoPOSString(texts::kNoCategory, {typeName.Text()});
    throw CopiedTextException(failure.Get());
  }
  // String objects hold interned texts, so the category's text is the text
  // of a word exactly when it is that word.
  const char* category = categoryText.Get();
  if (category == words_.integer.Text()) {
    return CheckNumber(words_.integer, definition, value, messages);
  }
  if (category == words_.real.Text()) {
    return CheckNumber(words_.real, definition, value, messages);
  }
  if (category == words_.string.Text()) {
    return CheckString(definition, value, messages);
  }
  if (category == words_.unicodeString.Text()) {
    return CheckUnicodeString(definition, value, messages);
  }
  if (category == words_.binData.Text()) {
    return CheckBinData(definition, value, messages);
  }
  for (const CQEVStringAtom* pointerKind :
       {&words_.rawPtr, &words_.qevObjRef, &words_.vxBaseObjRef}) {
    if (category == pointerKind->Text()) {
      return CheckBuiltinType(*pointerKind, value, messages) ==
                     BuiltinResult::kPassed
                 ? 0
                 : 1;
    }
  }
  if (category == words_.array.Text()) {
    return CheckArray(definition, value, messages, depth);
  }
  if (category == words_.dict.Text()) {
    return CheckDict(definition, value, messages, depth);
  }
  if (category == words_.unionWord.Text()) {
    return CheckUnion(definition, value, messages, depth);
  }
  if (category == words_.intersection.Text()) {
    return CheckIntersection(definition, value, messages, depth);
  }
  throw QEV_T_MT::ZORException(texts::kUnknownCategory);
}

StructValidator::ErrorCount StructValidator::RunCallback(
    const CQEVStringAtom& typeName, const CPOSObject& value,
    const CPOSArray& messages) const {
  QEV_T_MT::CQEVSharedBufferRef buffer =
      QEV_T_MT::CQEVSharedBufferRef::New(kMessageBufferSize);
  char* bytes = buffer.Bytes();
  const CallbackEntry* entry = registry_.Find(typeName.Text());
  if (entry == nullptr || entry->callback == nullptr) return 0;
  // A callback that writes nothing leaves an empty message, and one that
  // fills the whole buffer loses its last byte to the terminating zero.
  bytes[0] = '\0';
  int32_t accepted = entry->callback(value.Container(), typeName.Atom(),
                                     buffer.Get(), entry->clientData);
  if (accepted != 0) return 0;
  bytes[kMessageBufferSize - 1] = '\0';
  messages.Append(CPOSString(bytes));
  return 1;
}

StructValidator::ErrorCount StructValidator::CheckNumber(
    const CQEVStringAtom& category, const CPOSDict& definition,
    const CPOSObject& value, const CPOSArray& messages) const {
  if (CheckBuiltinType(category, value, messages) != BuiltinResult::kPassed) {
    return 1;
  }
  double v = CPOSNumber(value).Get();
  struct BoundTest {
    const CQEVStringAtom& keyword;
    bool (*fails)(double value, double bound);
    const char* message;
  };
  // Every comparison with a NaN is false, so a NaN never fails.
  const BoundTest tests[] = {
      {words_.min, [](double x, double b) { return x < b; }, texts::kBelowMin},
      {words_.max, [](double x, double b) { return x > b; }, texts::kAboveMax},
      {words_.minExcl, [](double x, double b) { return x <= b; },
       texts::kBelowMinExcl},
      {words_.maxExcl, [](double x, double b) { return x >= b; },
       texts::kAboveMaxExcl},
  };
  ErrorCount count = 0;
  for (const BoundTest& test : tests) {
    CPOSNumber bound = definition.GetNumber(test.keyword.Atom(), true);
    if (bound.IsEmpty()) continue;
    double b = bound.Get();
    if (test.fails(v, b)) {
      AppendMessage(messages, test.message, {b});
      ++count;
    }
  }
  return count;
}

StructValidator::ErrorCount StructValidator::CheckLengthBounds(
    const CPOSDict& definition, double length, const char* tooShort,
    const char* tooLong, const CPOSArray& messages) const {
  ErrorCount count = 0;
  CPOSNumber minLen = definition.GetNumber(words_.minLen.Atom(), true);
  if (!minLen.IsEmpty() && minLen.Get() > length) {
    AppendMessage(messages, tooShort, {TruncateToInt32(minLen.Get())});
    ++count;
  }
  CPOSNumber maxLen = definition.GetNumber(words_.maxLen.Atom(), true);
  if (!maxLen.IsEmpty() && maxLen.Get() < length) {
    AppendMessage(messages, tooLong, {TruncateToInt32(maxLen.Get())});
    ++count;
  }
  return count;
}

bool StructValidator::IsOneOf(const CPOSDict& definition,
                              const char* text) const {
  CPOSArray list = definition.GetArray(words_.oneOf.Atom(), true);
  if (list.IsEmpty()) return true;
  uint32_t count = list.Count();
  for (uint32_t i = 0; i < count; ++i) {
    CPOSString element(list.GetAt(i, /*quiet=*/true));
    if (std::strcmp(element.Get(), text) == 0) return true;
  }
  return false;
}

StructValidator::ErrorCount StructValidator::CheckString(
    const CPOSDict& definition, const CPOSObject& value,
    const CPOSArray& messages) const {
  if (CheckBuiltinType(words_.string, value, messages) !=
      BuiltinResult::kPassed) {
    return 1;
  }
  const char* text = CPOSString(value).Get();
  ErrorCount count = CheckLengthBounds(
      definition, static_cast<double>(std::strlen(text)),
      texts::kStringTooShort, texts::kStringTooLong, messages);
  CPOSString illegal = definition.GetString(words_.illegalChars.Atom(), true);
  if (!illegal.IsEmpty() && std::strpbrk(text, illegal.Get()) != nullptr) {
    AppendMessage(messages, texts::kIllegalChars, {illegal.Get()});
    ++count;
  }
  if (!IsOneOf(definition, text)) {
    messages.Append(CPOSString(texts::kNotOneOf));
    ++count;
  }
  return count;
}

StructValidator::ErrorCount StructValidator::CheckUnicodeString(
    const CPOSDict& definition, const CPOSObject& value,
    const CPOSArray& messages) const {
  if (CheckBuiltinType(words_.unicodeString, value, messages) !=
      BuiltinResult::kPassed) {
    return 1;
  }
  double length = CPOSUnicodeString(value).Length();
  return CheckLengthBounds(definition, length, texts::kUnicodeTooShort,
                           texts::kUnicodeTooLong, messages);
}

StructValidator::ErrorCount StructValidator::CheckBinData(
    const CPOSDict& definition, const CPOSObject& value,
    const CPOSArray& messages) const {
  if (CheckBuiltinType(words_.binData, value, messages) !=
      BuiltinResult::kPassed) {
    return 1;
  }
  CPOSBinData data(value);
  ErrorCount count =
      CheckLengthBounds(definition, data.GetSize(), texts::kStringTooShort,
                        texts::kStringTooLong, messages);
  if (!IsOneOf(definition, data.GetTypeName())) {
    messages.Append(CPOSString(texts::kTypeNameNotOneOf));
    ++count;
  }
  return count;
}

}  // namespace NPOSValidatorImpl
