// The compound categories: arrays, dictionaries, unions and intersections.
// Each checks nested values with ValidateType and a message list of their
// own, which stays empty (and costs nothing) while the nested checks pass,
// then copies the nested messages into the caller's list behind a prefix
// that says where they come from. The alternatives of unions and
// intersections, and members declared more than once, are checked through
// the run's memo (validation_run.h).
#include <optional>
#include <type_traits>

#include "handles/object_views.h"
#include "handles/route.h"
#include "validator/message_list.h"
#include "validator/number_conversion.h"
#include "validator/validation_run.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

using NPOSObjectImpl::HandleArrayView;
using NPOSObjectImpl::HandleDictView;
using NPOSObjectImpl::ObjectKind;
using NPOSObjectImpl::OwnArrayView;
using NPOSObjectImpl::OwnDictView;
using QEV_T_MT::CQEVStringAtom;

namespace {}  // namespace

inline ValidationRun::ErrorCount ValidationRun::CheckShared(
    const char* typeName, const TypeRef* ref, const CheckedValue& value,
    int depth, MessageList& scratch, const MessageList** result) {
  EnterDepth(depth);
  TypeInfo* info = Resolution(typeName, ref);
  const MemoKey key{info, value.container};
  Memo& memo = MemoOf(scratch);
  auto found = memo.find(key);
  if (found != memo.end()) {
    const MemoEntry& entry = found->second;
    // The check made again would go as deep below this depth.
    EnterDepth(depth + entry.height);
    *result = &entry.messages;
    return entry.count;
  }
  const int outer = deepest_;
  deepest_ = depth;
  const uint64_t callbacks = callbacks_;
  const ErrorCount count = CheckResolved(info, value, scratch, depth);
  const int height = deepest_ - depth;
  if (deepest_ < outer) deepest_ = outer;
  *result = &scratch;
  // A callback ran: the outcome may not be that of the same check made
  // again, which would call it again. `info` may be gone.
  if (callbacks_ != callbacks) return count;
  Remember(key, count, height, scratch, value, result);
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckArray(const TypeInfo& info,
                                                    const CheckedValue& value,
                                                    MessageList& messages,
                                                    int depth) {
  return CheckArrayOf(info, OwnArrayView(*value.object), messages, depth);
}

ValidationRun::ErrorCount ValidationRun::CheckArrayThroughHandle(
    const TypeInfo& info, const CheckedValue& value, MessageList& messages,
    int depth) {
  // Not read directly (then narrowed through its handle, as a client
  // would), an empty slot or the module's own object of another kind.
  if (value.object != nullptr || value.container == nullptr) {
    messages.Add(texts::kArrayKind);
    return 1;
  }
  CPOSArray array(value.held, kQuiet);
  if (array.IsEmpty()) {
    messages.Add(texts::kArrayKind);
    return 1;
  }
  return CheckArrayOf(info, HandleArrayView(std::move(array)), messages, depth);
}

template <class View>
inline ValidationRun::ErrorCount ValidationRun::CheckArrayOf(
    const TypeInfo& info, const View& array, MessageList& messages, int depth) {
  const ErrorCount count = CheckArrayLength(info, array, messages);
  if (info.member.text != nullptr) {
    return CheckElements(info, array, count, messages, depth);
  }
  if (!info.memberTypes) return count;
  return CheckElementTypes(info, array, count, messages, depth);
}

template <class View>
CheckedValue ValidationRun::ElementValue(const View& array, uint32_t index) {
  return MakeValueInline(array.ElementAt(index), hold_);
}

template <class View>
ValidationRun::ErrorCount ValidationRun::CheckArrayLength(
    const TypeInfo& info, const View& array, MessageList& messages) {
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
  return count;
}

// Elements are read one at a time: out of range (a callback removed
// elements) or an empty slot, an element is a value of no kind.
template <class View>
inline ValidationRun::ErrorCount ValidationRun::CheckElements(
    const TypeInfo& info, const View& array, ErrorCount count,
    MessageList& messages, int depth) {
  // Each nested check is made here and its prefix out of line: this frame
  // is on the path of every nested array. The prefix is made even when the
  // failure left no message.
  const uint32_t length = array.Count();
  for (uint32_t i = 0; i < length; ++i) {
    const CheckedValue element = ElementValue(array, i);
    MessageList nested(messages.budget());
    const ErrorCount failed = ValidateType(info.member.text, element, nested,
                                           depth + 1, &info.member);
    if (failed != 0) AddElementMessages(nested, i, messages);
    count += failed;
  }
  return count;
}

void ValidationRun::AddPrefixed(const MessageList& nested,
                                const char* prefixFormat, const char* first,
                                const char* second, MessageList& messages) {
  if (second == nullptr) {
    messages.AddNested(nested, prefixFormat, {first});
  } else {
    messages.AddNested(nested, prefixFormat, {first, second});
  }
}

void ValidationRun::AddElementMessages(const MessageList& nested,
                                       uint32_t index, MessageList& messages) {
  messages.AddNested(nested, texts::kElementPrefix,
                     {static_cast<int32_t>(index)});
}

template <class View>
ValidationRun::ErrorCount ValidationRun::CheckElementTypes(
    const TypeInfo& info, const View& array, ErrorCount count,
    MessageList& messages, int depth) {
  const uint32_t length = array.Count();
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
    const CheckedValue element = ElementValue(array, i);
    MessageList nested(messages.budget());
    const ErrorCount failed =
        ValidateType(typeText, element, nested, depth + 1, ref);
    if (failed != 0) AddElementMessages(nested, i, messages);
    count += failed;
  }
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckDict(const TypeInfo& info,
                                                   const CheckedValue& value,
                                                   MessageList& messages,
                                                   int depth) {
  if (value.object == nullptr && value.container != nullptr) {
    return CheckDictThroughHandle(info, value, messages, depth);
  }
  if (value.object == nullptr || value.object->kind() != ObjectKind::kDict) {
    messages.Add(texts::kDictKind);
    return 1;
  }
  OwnDictView dict(*value.object);
  return CheckDictOf(info, dict, messages, depth);
}

ValidationRun::ErrorCount ValidationRun::CheckDictThroughHandle(
    const TypeInfo& info, const CheckedValue& value, MessageList& messages,
    int depth) {
  CPOSDict dict(value.held, kQuiet);
  if (dict.IsEmpty()) {
    messages.Add(texts::kDictKind);
    return 1;
  }
  HandleDictView view(std::move(dict));
  return CheckDictOf(info, view, messages, depth);
}

template <class View>
inline ValidationRun::ErrorCount ValidationRun::CheckDictOf(
    const TypeInfo& info, View& dict, MessageList& messages, int depth) {
  if (info.required) {
    const ErrorCount missing = CheckRequiredKeys(info, dict, messages);
    if (missing > 0) return missing;
  }
  if (hold_) return CheckMembersHeld(info, dict, messages, depth);
  return CheckMembers<false>(info, dict, 0, messages, depth);
}

template <class View>
ValidationRun::ErrorCount ValidationRun::CheckRequiredKeys(
    const TypeInfo& info, const View& dict, MessageList& messages) {
  ErrorCount count = 0;
  for (const CQEVStringAtom& name : info.requiredKeys) {
    if (dict.Find(name.Text()) == nullptr) {
      messages.Add(texts::kMissingRequired, {name.Text()});
      ++count;
    }
  }
  return count;
}

template <class View>
ValidationRun::ErrorCount ValidationRun::CheckMembersHeld(const TypeInfo& info,
                                                          const View& dict,
                                                          MessageList& messages,
                                                          int depth) {
  return CheckMembers<true, View>(info, dict, 0, messages, depth);
}

// The members of a dictionary, each against the types that "keytype",
// "valuetype", "required" and "optional" give it, in that order; one
// frame per level of nesting, each nested check made here with its prefix
// out of line. The walk follows the dictionary's order: entries put while
// it runs are met when their keys come later.
//
// Without callbacks (kHeld false) nothing changes the declarations during
// the validation, so they are read from the resolution. With callbacks each
// member, its name and each of its declared types are held while its check
// runs, and the declarations are read from the definition's objects; the
// resolution's only choose whether a member is checked through the memo.
// A member that more than one keyword declares is.
template <bool kHeld, class View>
inline ValidationRun::ErrorCount ValidationRun::CheckMembers(
    const TypeInfo& info, const View& dict, ErrorCount count,
    MessageList& messages, int depth) {
  for (typename View::Walk entry(dict); !entry.IsDone(); entry.Next()) {
    const CheckedValue member = MakeValue(entry.Value(), kHeld);
    // Held: an atom of its own.
    std::conditional_t<kHeld, const CQEVStringAtom, const CQEVStringAtom&>
        name = entry.KeyAtom();
    const char* text = name.Text();
    const TypeInfo::Declared* resolved = nullptr;
    bool shared = false;
    auto found = info.declared.find(text);
    if (found != info.declared.end()) {
      const TypeInfo::Declared& declaredTypes = found->second;
      shared = (info.valueType ? 1 : 0) +
                   (declaredTypes.required.text != nullptr ? 1 : 0) +
                   (declaredTypes.optional.text != nullptr ? 1 : 0) >
               1;
      if (!kHeld) resolved = &declaredTypes;
    }
    bool declared = false;
    if (info.keyType) {
      declared = true;
      count += CheckMemberKey(info, text, messages, depth);
    }
    for (int keyword = 0; keyword < 3; ++keyword) {
      // Held: the declared type while its check runs.
      [[maybe_unused]] std::conditional_t<kHeld, std::optional<CPOSString>,
                                          bool>
          type{};
      const TypeRef* ref = nullptr;
      const char* typeText = nullptr;
      const char* prefixFormat = nullptr;
      if (keyword == 0) {
        if (!info.valueType) continue;
        ref = &info.value;
        typeText = ref->text;
        prefixFormat = texts::kValuePrefix;
      } else {
        const bool required = keyword == 1;
        const std::optional<CPOSDict>& members =
            required ? info.required : info.optional;
        if (!members) continue;
        if constexpr (kHeld) {
          type = members->GetString(name.Atom(), kQuiet);
          if (!type->IsEmpty()) typeText = type->Get();
        } else if (resolved != nullptr) {
          ref = required ? &resolved->required : &resolved->optional;
          typeText = ref->text;
        }
        if (typeText == nullptr) continue;
        // "valuetype" alone does not declare a member.
        declared = true;
        prefixFormat =
            required ? texts::kRequiredPrefix : texts::kOptionalPrefix;
      }
      MessageList nested(messages.budget());
      const MessageList* outcome = &nested;
      const ErrorCount failed =
          shared ? CheckSharedOutOfLine(typeText, ref, member, depth + 1,
                                        nested, &outcome)
                 : ValidateType(typeText, member, nested, depth + 1, ref);
      if (failed != 0) {
        AddPrefixed(*outcome, prefixFormat, text, typeText, messages);
      }
      count += failed;
    }
    if (!declared) {
      AddUnknownMember(text, messages);
      ++count;
    }
  }
  return count;
}

ValidationRun::ErrorCount ValidationRun::CheckMemberKey(const TypeInfo& info,
                                                        const char* text,
                                                        MessageList& messages,
                                                        int depth) {
  const CPOSString key(text);
  MessageList nested(messages.budget());
  const ErrorCount count =
      ValidateType(info.key.text, MakeValue(key.Container(), false), nested,
                   depth + 1, &info.key);
  // The prefix is made even when the failure left no message.
  if (count != 0) {
    AddPrefixed(nested, texts::kKeyPrefix, text, info.key.text, messages);
  }
  return count;
}

void ValidationRun::AddUnknownMember(const char* text, MessageList& messages) {
  messages.Add(texts::kUnknownMember, {text});
}

ValidationRun::ErrorCount ValidationRun::CheckSharedOutOfLine(
    const char* typeName, const TypeRef* ref, const CheckedValue& value,
    int depth, MessageList& scratch, const MessageList** result) {
  return CheckShared(typeName, ref, value, depth, scratch, result);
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
    CPOSString type(info_.set->GetAt(j, kQuiet));
    const char* text = type.Get();
    held_ = std::move(type);
    return text;
  }

 private:
  const TypeInfo& info_;
  const bool hold_;
  const uint32_t count_;
  // The string object of the last type read, while its check runs.
  CPOSObject held_;
};

// When the value is read directly (the run's choice is direct and the value
// is one of the module's own objects), the alternatives are tried with
// summaries first: the messages of failed alternatives are made only when
// none passes, so a union that passes leaves nothing behind, however many
// messages its failed alternatives would have had. Trying them again is the
// same check and meets the same outcomes (through the memo), and calls
// nothing through the broker. Otherwise each alternative is checked once,
// with its messages: a value read through its handles is read once, as a
// client reads it, and a callback is called once wherever the check reaches
// it. A union that passes then gives back the texts of its failed
// alternatives.
ValidationRun::ErrorCount ValidationRun::CheckUnion(const TypeInfo& info,
                                                    const CheckedValue& value,
                                                    MessageList& messages,
                                                    int depth) {
  MessageBudget* budget = &messages.budget();
  if (!hold_ && value.object != nullptr && Direct() &&
      budget->keeping == MessageKeeping::kTexts) {
    budget = &summary_;
  }
  for (;;) {
    Alternatives alternatives(info, hold_);
    MessageList attempts(*budget);
    for (uint32_t j = 0; j < alternatives.count(); ++j) {
      const TypeRef* ref = nullptr;
      const char* type = alternatives.Type(j, &ref);
      MessageList nested(*budget);
      const MessageList* outcome = nullptr;
      if (CheckShared(type, ref, value, depth + 1, nested, &outcome) == 0) {
        return 0;
      }
      // Every failed alternative makes its prefix, with messages or without.
      AddPrefixed(*outcome, texts::kUnionAttemptPrefix, type, nullptr,
                  attempts);
    }
    if (budget == &messages.budget()) {
      messages.AddNested(attempts, texts::kUnionPrefix);
      return 1;
    }
    // None passed: again, keeping what the caller's list keeps.
    budget = &messages.budget();
  }
}

ValidationRun::ErrorCount ValidationRun::CheckIntersection(
    const TypeInfo& info, const CheckedValue& value, MessageList& messages,
    int depth) {
  Alternatives alternatives(info, hold_);
  ErrorCount count = 0;
  for (uint32_t j = 0; j < alternatives.count(); ++j) {
    const TypeRef* ref = nullptr;
    const char* type = alternatives.Type(j, &ref);
    MessageList nested(messages.budget());
    const MessageList* outcome = &nested;
    const ErrorCount failed =
        CheckShared(type, ref, value, depth + 1, nested, &outcome);
    // The prefix is made even when the failure left no message.
    if (failed != 0) {
      AddPrefixed(*outcome, texts::kIntersectionPrefix, type, nullptr,
                  messages);
    }
    count += failed;
  }
  return count;
}

}  // namespace NPOSValidatorImpl
