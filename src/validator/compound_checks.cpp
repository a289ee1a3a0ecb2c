// The compound categories: arrays, dictionaries, unions and intersections.
// Each checks nested values with ValidateType and a message list of their
// own, which stays empty (and costs nothing) while the nested checks pass,
// then copies the nested messages into the caller's list behind a prefix
// that says where they come from. The alternatives of unions and
// intersections, and members declared more than once, are checked through
// the run's memo (validation_run.h).
#include "pos/array_object.h"
#include "pos/dict_iterator.h"
#include "pos/dict_object.h"
#include "validator/message_list.h"
#include "validator/number_conversion.h"
#include "validator/validation_run.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

using NPOSObjectImpl::Array;
using NPOSObjectImpl::Dict;
using NPOSObjectImpl::ObjectKind;
using QEV_T_MT::CQEVStringAtom;

namespace {

// The object of `value` as class T, or null when it is of another kind. A
// value from elsewhere is asked through its handle first, as a client
// would; it never is one of this module's objects.
template <class T, class Handle>
const T* ObjectAs(const CheckedValue& value) {
  if (value.object != nullptr) {
    return value.object->kind() == T::kKind
               ? static_cast<const T*>(value.object)
               : nullptr;
  }
  if (value.container != nullptr) Handle(value.held, kQuiet);
  return nullptr;
}

}  // namespace

inline ValidationRun::ErrorCount ValidationRun::CheckNested(
    const char* typeName, const TypeRef* ref, const CheckedValue& value,
    MessageList& messages, int depth, const char* prefixFormat,
    std::initializer_list<FormatArg> prefixArgs, bool shared) {
  MessageList nested(budget_);
  const MessageList* outcome = &nested;
  const ErrorCount count =
      shared ? CheckShared(typeName, ref, value, depth + 1, nested, &outcome)
             : ValidateType(typeName, value, nested, depth + 1, ref);
  // The prefix is made even when the failure left no message.
  if (count != 0) messages.AddNested(*outcome, prefixFormat, prefixArgs);
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckArray(const TypeInfo& info,
                                                    const CheckedValue& value,
                                                    MessageList& messages,
                                                    int depth) {
  const Array* array = ObjectAs<Array, CPOSArray>(value);
  if (array == nullptr) {
    messages.Add(texts::kArrayKind);
    return 1;
  }
  const ErrorCount count = CheckArrayLength(info, *array, messages);
  if (info.member.text != nullptr) {
    return CheckElements(info, *array, count, messages, depth);
  }
  if (!info.memberTypes) return count;
  return CheckElementTypes(info, *array, count, messages, depth);
}

ValidationRun::ErrorCount ValidationRun::CheckArrayLength(
    const TypeInfo& info, const Array& array, MessageList& messages) {
  const uint32_t length = array.count();
  ErrorCount count = 0;
  if (info.minLen.present && info.minLen.value > length) {
    messages.Add(texts::kArrayTooShort, {TruncateToInt32(info.minLen.value)});
    ++count;
  }
  if (info.maxLen.present && info.maxLen.value < length) {
    messages.Add(texts::kArrayTooLong);
    ++count;
  }
  return count;
}

// Elements are read one at a time: out of range (a callback removed
// elements) or an empty slot, an element is a value of no kind.
ValidationRun::ErrorCount ValidationRun::CheckElements(const TypeInfo& info,
                                                       const Array& array,
                                                       ErrorCount count,
                                                       MessageList& messages,
                                                       int depth) {
  // CheckNested, with the prefix made out of line: the loop's frame is on
  // the path of every nested array.
  const uint32_t length = array.count();
  for (uint32_t i = 0; i < length; ++i) {
    const CheckedValue element = MakeValue(array.ElementAt(i), hold_);
    MessageList nested(budget_);
    const ErrorCount failed = ValidateType(info.member.text, element, nested,
                                           depth + 1, &info.member);
    if (failed != 0) AddElementMessages(nested, i, messages);
    count += failed;
  }
  return count;
}

void ValidationRun::AddElementMessages(const MessageList& nested,
                                       uint32_t index, MessageList& messages) {
  messages.AddNested(nested, texts::kElementPrefix,
                     {static_cast<int32_t>(index)});
}

ValidationRun::ErrorCount ValidationRun::CheckElementTypes(
    const TypeInfo& info, const Array& array, ErrorCount count,
    MessageList& messages, int depth) {
  const uint32_t length = array.count();
  const CPOSArray& types = *info.memberTypes;
  const uint32_t typeCount =
      hold_ ? types.Count() : static_cast<uint32_t>(info.memberTypeRefs.size());
  if (typeCount != length) {
    messages.Add(texts::kHeteroSize);
    return count + 1;
  }
  for (uint32_t i = 0; i < length; ++i) {
    const TypeRef* ref = hold_ ? nullptr : &info.memberTypeRefs[i];
    // A type that is not a string fails as the client's narrowing does.
    std::optional<CPOSString> type;
    if (ref == nullptr || ref->text == nullptr) {
      type.emplace(types.GetAt(i, kQuiet));
      ref = nullptr;
    }
    const char* typeText = ref != nullptr ? ref->text : type->Get();
    const CheckedValue element = MakeValue(array.ElementAt(i), hold_);
    count += CheckNested(typeText, ref, element, messages, depth,
                         texts::kElementPrefix, {static_cast<int32_t>(i)});
  }
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckDict(const TypeInfo& info,
                                                   const CheckedValue& value,
                                                   MessageList& messages,
                                                   int depth) {
  const Dict* dict = ObjectAs<Dict, CPOSDict>(value);
  if (dict == nullptr) {
    messages.Add(texts::kDictKind);
    return 1;
  }
  ErrorCount count = 0;
  if (info.required) {
    for (const CQEVStringAtom& name : info.requiredKeys) {
      if (dict->Find(name.Text()) == nullptr) {
        messages.Add(texts::kMissingRequired, {name.Text()});
        ++count;
      }
    }
    if (count > 0) return count;
  }
  // The walk of a dictionary iterator: entries put while it runs are met
  // when their keys come later.
  for (NPOSObjectImpl::ConstDictIterator it(dict->tree()); !it.IsDone();
       it.Next()) {
    const NPOSObjectImpl::DictNode& entry = *it.Current();
    const CheckedValue member = MakeValue(entry.value.Container(), hold_);
    if (hold_) {
      // The name is held as an atom of its own while the member is checked.
      const CQEVStringAtom name(entry.key);
      count += CheckDictMember(info, name, member, messages, depth);
    } else {
      count += CheckDictMember(info, entry.key, member, messages, depth);
    }
  }
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckDictMember(
    const TypeInfo& info, const CQEVStringAtom& name,
    const CheckedValue& member, MessageList& messages, int depth) {
  ErrorCount count = 0;
  bool declared = false;
  const char* text = name.Text();
  // Without callbacks nothing changes the declarations during the
  // validation, so they are read from the resolution; with callbacks each
  // is looked up and held while its check runs.
  const TypeInfo::Declared* resolved = nullptr;
  // A member that more than one keyword declares is checked through the
  // memo. With callbacks the resolution's declarations only choose that:
  // the checks read the current ones.
  bool shared = false;
  {
    auto found = info.declared.find(text);
    if (found != info.declared.end()) {
      const TypeInfo::Declared& declaredTypes = found->second;
      shared = (info.valueType ? 1 : 0) +
                   (declaredTypes.required.text != nullptr ? 1 : 0) +
                   (declaredTypes.optional.text != nullptr ? 1 : 0) >
               1;
      if (!hold_) resolved = &declaredTypes;
    }
  }
  if (info.keyType) {
    declared = true;
    const CPOSString key(text);
    count +=
        CheckNested(info.key.text, &info.key, MakeValue(key.Container(), false),
                    messages, depth, texts::kKeyPrefix, {text, info.key.text});
  }
  if (info.valueType) {
    count += CheckNested(info.value.text, &info.value, member, messages, depth,
                         texts::kValuePrefix, {text, info.value.text}, shared);
  }
  struct Declaration {
    const std::optional<CPOSDict>& members;
    TypeRef TypeInfo::Declared::*ref;
    const char* prefixFormat;
  };
  const Declaration declarations[] = {
      {info.required, &TypeInfo::Declared::required, texts::kRequiredPrefix},
      {info.optional, &TypeInfo::Declared::optional, texts::kOptionalPrefix},
  };
  for (const Declaration& declaration : declarations) {
    if (!declaration.members) continue;
    std::optional<CPOSString> type;
    const TypeRef* ref = nullptr;
    const char* typeText = nullptr;
    if (hold_) {
      type = declaration.members->GetString(name.Atom(), kQuiet);
      if (!type->IsEmpty()) typeText = type->Get();
    } else if (resolved != nullptr) {
      ref = &(resolved->*declaration.ref);
      typeText = ref->text;
    }
    if (typeText == nullptr) continue;
    declared = true;
    count += CheckNested(typeText, ref, member, messages, depth,
                         declaration.prefixFormat, {text, typeText}, shared);
  }
  if (!declared) {
    messages.Add(texts::kUnknownMember, {text});
    ++count;
  }
  return count;
}

// The alternatives of a union or an intersection: the resolution's texts
// without callbacks, else each element read and held while its check runs.
class ValidationRun::Alternatives {
 public:
  Alternatives(const TypeInfo& info, bool hold)
      : info_(info),
        hold_(hold),
        count_(!info.set ? 0
               : hold    ? info.set->Count()
                         : static_cast<uint32_t>(info.setRefs.size())) {}

  uint32_t count() const { return count_; }

  // The type of alternative `j`; raises as the client's narrowing does when
  // it is not a string.
  const char* Type(uint32_t j, const TypeRef** ref) {
    *ref = hold_ ? nullptr : &info_.setRefs[j];
    if (*ref != nullptr && (*ref)->text != nullptr) return (*ref)->text;
    *ref = nullptr;
    held_.emplace(info_.set->GetAt(j, kQuiet));
    return held_->Get();
  }

 private:
  const TypeInfo& info_;
  const bool hold_;
  const uint32_t count_;
  std::optional<CPOSString> held_;
};

ValidationRun::ErrorCount ValidationRun::CheckUnion(const TypeInfo& info,
                                                    const CheckedValue& value,
                                                    MessageList& messages,
                                                    int depth) {
  Alternatives alternatives(info, hold_);
  MessageList attempts(budget_);
  for (uint32_t j = 0; j < alternatives.count(); ++j) {
    const TypeRef* ref = nullptr;
    const char* type = alternatives.Type(j, &ref);
    MessageList nested(budget_);
    const MessageList* outcome = nullptr;
    if (CheckShared(type, ref, value, depth + 1, nested, &outcome) == 0) {
      return 0;
    }
    // Every failed alternative makes its prefix, with messages or without.
    attempts.AddNested(*outcome, texts::kUnionAttemptPrefix, {type});
  }
  messages.AddNested(attempts, texts::kUnionPrefix);
  return 1;
}

ValidationRun::ErrorCount ValidationRun::CheckIntersection(
    const TypeInfo& info, const CheckedValue& value, MessageList& messages,
    int depth) {
  Alternatives alternatives(info, hold_);
  ErrorCount count = 0;
  for (uint32_t j = 0; j < alternatives.count(); ++j) {
    const TypeRef* ref = nullptr;
    const char* type = alternatives.Type(j, &ref);
    count += CheckNested(type, ref, value, messages, depth,
                         texts::kIntersectionPrefix, {type}, /*shared=*/true);
  }
  return count;
}

}  // namespace NPOSValidatorImpl
