// The compound categories: arrays, dictionaries, unions and intersections.
// Each checks nested values with ValidateType and a message list of their
// own, which stays empty (and costs nothing) while the nested checks pass,
// then copies the nested messages into the caller's list behind a prefix
// that says where they come from.
#include "validator/message_list.h"
#include "validator/number_conversion.h"
#include "validator/validation_run.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

using QEV_T_MT::CQEVStringAtom;

ValidationRun::ErrorCount ValidationRun::CheckNested(
    const char* typeName, const CPOSObject& value, MessageList& messages,
    int depth, const char* prefixFormat,
    std::initializer_list<FormatArg> prefixArgs) {
  MessageList nested;
  ErrorCount count = ValidateType(typeName, value, nested, depth + 1);
  // The prefix is made even when the failure left no message.
  if (count != 0) messages.AddNested(nested, prefixFormat, prefixArgs);
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckArray(const TypeInfo& info,
                                                    const CPOSObject& value,
                                                    MessageList& messages,
                                                    int depth) {
  CPOSArray array(value, /*quiet=*/true);
  if (array.IsEmpty()) {
    messages.Add(texts::kArrayKind);
    return 1;
  }
  const uint32_t length = array.Count();
  ErrorCount count = 0;
  if (info.minLen.present && info.minLen.value > length) {
    messages.Add(texts::kArrayTooShort, {TruncateToInt32(info.minLen.value)});
    ++count;
  }
  if (info.maxLen.present && info.maxLen.value < length) {
    messages.Add(texts::kArrayTooLong);
    ++count;
  }
  if (info.memberTypeText != nullptr) {
    const char* type = info.memberTypeText;
    for (uint32_t i = 0; i < length; ++i) {
      count += CheckNested(type, array.GetAt(i, true), messages, depth,
                           texts::kElementPrefix, {static_cast<int32_t>(i)});
    }
    return count;
  }
  if (!info.memberTypes) return count;
  const CPOSArray& types = *info.memberTypes;
  if (types.Count() != length) {
    messages.Add(texts::kHeteroSize);
    return count + 1;
  }
  for (uint32_t i = 0; i < length; ++i) {
    CPOSString type(types.GetAt(i, true));
    count += CheckNested(type.Get(), array.GetAt(i, true), messages, depth,
                         texts::kElementPrefix, {static_cast<int32_t>(i)});
  }
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckDict(const TypeInfo& info,
                                                   const CPOSObject& value,
                                                   MessageList& messages,
                                                   int depth) {
  CPOSDict dict(value, /*quiet=*/true);
  if (dict.IsEmpty()) {
    messages.Add(texts::kDictKind);
    return 1;
  }
  ErrorCount count = 0;
  if (info.required) {
    for (const CQEVStringAtom& name : info.requiredKeys) {
      if (dict.Get(name.Atom(), /*quiet=*/true).IsEmpty()) {
        messages.Add(texts::kMissingRequired, {name.Text()});
        ++count;
      }
    }
    if (count > 0) return count;
  }
  for (CPOSDictIterator it(dict); !it.IsDone(); it.Next()) {
    // The name is held as an atom of its own while the member is checked.
    const CQEVStringAtom name(it.CurKey());
    count += CheckDictMember(info, name, dict.Get(name.Atom(), true), messages,
                             depth);
  }
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckDictMember(
    const TypeInfo& info, const CQEVStringAtom& name, const CPOSObject& member,
    MessageList& messages, int depth) {
  ErrorCount count = 0;
  bool declared = false;
  const char* text = name.Text();
  if (info.keyType) {
    declared = true;
    const char* keyType = info.keyType->Get();
    count += CheckNested(keyType, CPOSString(text), messages, depth,
                         texts::kKeyPrefix, {text, keyType});
  }
  if (info.valueType) {
    const char* valueType = info.valueType->Get();
    count += CheckNested(valueType, member, messages, depth,
                         texts::kValuePrefix, {text, valueType});
  }
  struct Declaration {
    const std::optional<CPOSDict>& members;
    const char* prefixFormat;
  };
  const Declaration declarations[] = {
      {info.required, texts::kRequiredPrefix},
      {info.optional, texts::kOptionalPrefix},
  };
  for (const Declaration& declaration : declarations) {
    if (!declaration.members) continue;
    CPOSString type = declaration.members->GetString(name.Atom(), true);
    if (type.IsEmpty()) continue;
    declared = true;
    const char* typeText = type.Get();
    count += CheckNested(typeText, member, messages, depth,
                         declaration.prefixFormat, {text, typeText});
  }
  if (!declared) {
    messages.Add(texts::kUnknownMember, {text});
    ++count;
  }
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckUnion(const TypeInfo& info,
                                                    const CPOSObject& value,
                                                    MessageList& messages,
                                                    int depth) {
  const uint32_t alternatives = info.set ? info.set->Count() : 0;
  MessageList attempts;
  for (uint32_t j = 0; j < alternatives; ++j) {
    CPOSString type(info.set->GetAt(j, true));
    const char* typeText = type.Get();
    MessageList nested;
    if (ValidateType(typeText, value, nested, depth + 1) == 0) return 0;
    // Every failed alternative makes its prefix, with messages or without.
    attempts.AddNested(nested, texts::kUnionAttemptPrefix, {typeText});
  }
  messages.AddNested(attempts, texts::kUnionPrefix);
  return 1;
}

ValidationRun::ErrorCount ValidationRun::CheckIntersection(
    const TypeInfo& info, const CPOSObject& value, MessageList& messages,
    int depth) {
  const uint32_t alternatives = info.set ? info.set->Count() : 0;
  ErrorCount count = 0;
  for (uint32_t j = 0; j < alternatives; ++j) {
    CPOSString type(info.set->GetAt(j, true));
    const char* typeText = type.Get();
    count += CheckNested(typeText, value, messages, depth,
                         texts::kIntersectionPrefix, {typeText});
  }
  return count;
}

}  // namespace NPOSValidatorImpl
