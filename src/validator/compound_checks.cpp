// The compound categories: arrays, dictionaries, unions and intersections.
// Each checks nested values with ValidateType and a fresh message list of
// their own, then copies the nested messages into the caller's list behind a
// prefix that says where they come from.
#include "validator/message_list.h"
#include "validator/number_conversion.h"
#include "validator/struct_validator.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

using QEV_T_MT::CQEVStringAtom;

template <class MakePrefix>
StructValidator::ErrorCount StructValidator::CheckNested(
    const char* typeName, const CPOSObject& value, const CPOSArray& messages,
    int depth, MakePrefix makePrefix) const {
  CPOSArray nested;
  ErrorCount count =
      ValidateType(CQEVStringAtom(typeName), value, nested, depth + 1);
  if (count != 0) AppendNestedMessages(messages, nested, makePrefix());
  return count;
}

StructValidator::ErrorCount StructValidator::CheckArray(
    const CPOSDict& definition, const CPOSObject& value,
    const CPOSArray& messages, int depth) const {
  CPOSArray array(value, /*quiet=*/true);
  if (array.IsEmpty()) {
    messages.Append(CPOSString(texts::kArrayKind));
    return 1;
  }
  const uint32_t length = array.Count();
  ErrorCount count = 0;
  CPOSNumber minLen = definition.GetNumber(words_.minLen.Atom(), true);
  if (!minLen.IsEmpty() && minLen.Get() > length) {
    AppendMessage(messages, texts::kArrayTooShort,
                  {TruncateToInt32(minLen.Get())});
    ++count;
  }
  CPOSNumber maxLen = definition.GetNumber(words_.maxLen.Atom(), true);
  if (!maxLen.IsEmpty() && maxLen.Get() < length) {
    messages.Append(CPOSString(texts::kArrayTooLong));
    ++count;
  }
  auto elementPrefix = [](uint32_t i) {
    return [i] {
      return FormatIntoPOSString(texts::kElementPrefix,
                                 {static_cast<int32_t>(i)});
    };
  };
  CPOSString homogeneous = definition.GetString(words_.memberType.Atom(), true);
  if (!homogeneous.IsEmpty()) {
    for (uint32_t i = 0; i < length; ++i) {
      count += CheckNested(homogeneous.Get(), array.GetAt(i, true), messages,
                           depth, elementPrefix(i));
    }
    return count;
  }
  CPOSArray types = definition.GetArray(words_.memberType.Atom(), true);
  if (types.IsEmpty()) return count;
  if (types.Count() != length) {
    messages.Append(CPOSString(texts::kHeteroSize));
    return count + 1;
  }
  for (uint32_t i = 0; i < length; ++i) {
    CPOSString type(types.GetAt(i, true));
    count += CheckNested(type.Get(), array.GetAt(i, true), messages, depth,
                         elementPrefix(i));
  }
  return count;
}

StructValidator::ErrorCount StructValidator::CheckDict(
    const CPOSDict& definition, const CPOSObject& value,
    const CPOSArray& messages, int depth) const {
  CPOSDict dict(value, /*quiet=*/true);
  if (dict.IsEmpty()) {
    messages.Append(CPOSString(texts::kDictKind));
    return 1;
  }
  ErrorCount count = 0;
  CPOSDict required = definition.GetDict(words_.required.Atom(), true);
  if (!required.IsEmpty()) {
    for (CPOSDictIterator it(required); !it.IsDone(); it.Next()) {
      const char* name = it.CurKey();
      if (dict.Get(name, /*quiet=*/true).IsEmpty()) {
        AppendMessage(messages, texts::kMissingRequired, {name});
        ++count;
      }
    }
    if (count > 0) return count;
  }
  const DictKeywords keywords{
      definition.GetString(words_.keyType.Atom(), true),
      definition.GetString(words_.valueType.Atom(), true), required,
      definition.GetDict(words_.optional.Atom(), true)};
  for (CPOSDictIterator it(dict); !it.IsDone(); it.Next()) {
    // The name is held as an atom of its own while the member is checked.
    CQEVStringAtom name(it.CurKey());
    count += CheckDictMember(keywords, name.Text(), dict.Get(name.Atom(), true),
                             messages, depth);
  }
  return count;
}

StructValidator::ErrorCount StructValidator::CheckDictMember(
    const DictKeywords& keywords, const char* name, const CPOSObject& member,
    const CPOSArray& messages, int depth) const {
  ErrorCount count = 0;
  bool declared = false;
  auto prefix = [name](const char* format, const char* type) {
    return [=] { return FormatIntoPOSString(format, {name, type}); };
  };
  if (!keywords.keyType.IsEmpty()) {
    declared = true;
    const char* keyType = keywords.keyType.Get();
    count += CheckNested(keyType, CPOSString(name), messages, depth,
                         prefix(texts::kKeyPrefix, keyType));
  }
  if (!keywords.valueType.IsEmpty()) {
    const char* valueType = keywords.valueType.Get();
    count += CheckNested(valueType, member, messages, depth,
                         prefix(texts::kValuePrefix, valueType));
  }
  struct Declaration {
    const CPOSDict& members;
    const char* prefixFormat;
  };
  const Declaration declarations[] = {
      {keywords.required, texts::kRequiredPrefix},
      {keywords.optional, texts::kOptionalPrefix},
  };
  for (const Declaration& declaration : declarations) {
    if (declaration.members.IsEmpty()) continue;
    CPOSString type = declaration.members.GetString(name, true);
    if (type.IsEmpty()) continue;
    declared = true;
    count += CheckNested(type.Get(), member, messages, depth,
                         prefix(declaration.prefixFormat, type.Get()));
  }
  if (!declared) {
    AppendMessage(messages, texts::kUnknownMember, {name});
    ++count;
  }
  return count;
}

StructValidator::ErrorCount StructValidator::CheckUnion(
    const CPOSDict& definition, const CPOSObject& value,
    const CPOSArray& messages, int depth) const {
  CPOSArray set = definition.GetArray(words_.set.Atom(), true);
  const uint32_t alternatives = set.IsEmpty() ? 0 : set.Count();
  CPOSArray attempts;
  for (uint32_t j = 0; j < alternatives; ++j) {
    CPOSString type(set.GetAt(j, true));
    CPOSArray nested;
    if (ValidateType(CQEVStringAtom(type.Get()), value, nested, depth + 1) ==
        0) {
      return 0;
    }
    AppendNestedMessages(
        attempts, nested,
        FormatIntoPOSString(texts::kUnionAttemptPrefix, {type.Get()}));
  }
  AppendNestedMessages(messages, attempts, CPOSString(texts::kUnionPrefix));
  return 1;
}

StructValidator::ErrorCount StructValidator::CheckIntersection(
    const CPOSDict& definition, const CPOSObject& value,
    const CPOSArray& messages, int depth) const {
  CPOSArray set = definition.GetArray(words_.set.Atom(), true);
  const uint32_t alternatives = set.IsEmpty() ? 0 : set.Count();
  ErrorCount count = 0;
  for (uint32_t j = 0; j < alternatives; ++j) {
    CPOSString type(set.GetAt(j, true));
    count += CheckNested(type.Get(), value, messages, depth, [&] {
      return FormatIntoPOSString(texts::kIntersectionPrefix, {type.Get()});
    });
  }
  return count;
}

}  // namespace NPOSValidatorImpl
