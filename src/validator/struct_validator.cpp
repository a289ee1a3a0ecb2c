// The validator's entry points, resolving type names, the built-in types, the
// scalar categories and the callbacks. The compound categories are in
// compound_checks.cpp.
#include "validator/struct_validator.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <utility>

#include "handles/nesting_limit.h"
#include "handles/object_views.h"
#include "handles/route.h"
#include "runtime/errors.h"
#include "runtime/name_atoms.h"
#include "runtime/shared_buffer_ref.h"
#include "runtime/vtab.h"
#include "validator/message_list.h"
#include "validator/number_conversion.h"
#include "validator/validation_run.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

using NPOSObjectImpl::ObjectKind;
using NPOSObjectImpl::OwnObject;
using QEV_T_MT::CQEVStringAtom;

namespace {

// `handle` when it holds an object, else nothing.
template <class Handle>
std::optional<Handle> Present(Handle handle) {
  // An empty optional is what the checks test for a keyword that was not given. A quiet read that
  // finds nothing ends up the same way as a missing key, so ResolveDefinition needs no separate
  // error path for either.
  if (handle.IsEmpty()) return std::nullopt;
  return std::optional<Handle>(std::move(handle));
}

// A keyword that cannot be had as a number gives a default Bound instead of an error. One that
// can, say 30, gives {true, 30.0}. The checks look at the first member before they compare
// anything with the second.
Bound ReadBound(const CPOSDict& definition, const CQEVStringAtom& keyword) {
  CPOSNumber number = definition.GetNumber(keyword.Atom(), kQuiet);
  if (number.IsEmpty()) return Bound{};
  return Bound{true, number.Get()};
}

// One reference for each element of `types`, with the text of those that
// are string objects read directly (`direct`: the run reads the module's
// own objects); null for the others, without asking anything of them: the
// checks ask them as they meet them.
std::vector<TypeRef> ReadTypeRefs(const CPOSArray& types, bool direct) {
  const NPOSObjectImpl::OwnObject* own =
      NPOSObjectImpl::DirectObjectOf(types.Container(), direct);
  // The list is as long as the array even when no text could be read, because a reference belongs
  // to the element at the same index.
  if (own == nullptr) return std::vector<TypeRef>(types.Count());
  const NPOSObjectImpl::OwnArrayView array(*own);
  std::vector<TypeRef> refs(array.Count());
  for (uint32_t i = 0; i < refs.size(); ++i) {
    const QEVContainer element = array.ElementAt(i);
    // An empty slot leaves its reference without a text, as an element that is not a string does:
    // the elements "int", 5, "Foo" give the texts "int", null, "Foo".
    const NPOSObjectImpl::OwnObject* text =
        element != nullptr ? NPOSObjectImpl::OwnObjectOf(element) : nullptr;
    if (text != nullptr && text->kind() == ObjectKind::kString) {
      refs[i].text = NPOSObjectImpl::OwnStringText(*text);
    }
  }
  return refs;
}

}  // namespace

// A schema that is not a dictionary leaves schema_ empty instead of raising. Resolve tests for
// that before it looks a name up, so the built-in names still resolve.
StructValidator::StructValidator(const CPOSObject& schema)
    : schema_(schema, kQuiet) {}

// The answer rests on the error count alone: a count of zero returns true, and no message is then
// shown or handed on. The budget is declared first because the list and the run both use it and
// must be gone before it is.
bool StructValidator::Validate(const CPOSObject& value,
                               const CQEVStringAtom& typeName,
                               POSValidatorErrorProc errorProc) {
  MessageBudget budget;
  MessageList messages(budget);
  {
    // The run lives in a block of its own so that its destructor, with the lists it still
    // remembers, has finished before the counts below are compared with the budget.
    ValidationRun run(*this, budget);
    // The caller's `value` outlives the run, so no further hold on it is asked for.
    const CheckedValue checked =
        run.MakeValue(value.Container(), /*hold=*/false);
    if (run.ValidateType(typeName.Text(), checked, messages, 0) == 0) {
      return true;
    }
  }
  // Every other list of the run has gone and given its count back.
  assert(budget.messages == messages.Count());
  assert(budget.bytes == messages.Bytes());
  if (errorProc == nullptr) {
    // The dump shows the messages as a list of string objects.
    CPOSArray list;
    for (size_t i = 0; i < messages.Count(); ++i) {
      list.Append(CPOSString(messages.Text(i)));
    }
    list.DebugDump();
    return false;
  }
  // The messages go out after the run has ended, so whatever `errorProc` does, it does not happen
  // in the middle of a check or while resolutions are in use.
  for (size_t i = 0; i < messages.Count(); ++i) errorProc(messages.Text(i));
  return false;
}

// `clientData` is kept as a bare pointer and handed to the callback during later calls of
// Validate. What it points to must live at least as long as those calls, as the known-names
// dictionary in ValidateSchema does.
void StructValidator::RegisterCallback(const CQEVStringAtom& typeName,
                                       POSValidatorCallbackProc callback,
                                       void* clientData) {
  registry_.Register(typeName, CallbackEntry{callback, clientData});
}

// hold_ is settled once, from whether any callback is registered when the run starts. Without one
// no foreign check can change the schema midway, so type references may keep their resolutions and
// CheckResolved may skip pinning. With one, both shortcuts are off for the whole run.
ValidationRun::ValidationRun(const StructValidator& validator,
                             MessageBudget& budget)
    : validator_(validator),
      words_(validator.words()),
      hold_(!validator.registry().IsEmpty()),
      budget_(budget) {}

CheckedValue ValidationRun::MakeValue(QEVContainer container, bool hold) {
  return MakeValueInline(container, hold);
}

namespace {

// Reads `value` as the kind of Handle: `own(object)` on the module's own
// object read directly, `through(handle)` on its handle narrowed as a
// client would; false, reading nothing, when it is of another kind (or an
// empty slot).
template <class Handle, class Own, class Through>
bool ReadAs(const CheckedValue& value, ObjectKind kind, Own own,
            Through through) {
  // For an object read directly its kind decides alone: a mismatch is the final answer, and the
  // handle is not tried afterwards.
  if (value.object != nullptr) {
    if (value.object->kind() != kind) return false;
    own(*value.object);
    return true;
  }
  // The container serves here just to tell an empty slot; the narrowing below works on value.held.
  if (value.container == nullptr) return false;
  const Handle handle(value.held, kQuiet);
  if (handle.IsEmpty()) return false;
  through(handle);
  return true;
}

}  // namespace

// When the value is not a number, `*number` is left as it was, so callers give it a starting value
// and look at the answer first.
bool ValidationRun::AsNumber(const CheckedValue& value, double* number) {
  return ReadAs<CPOSNumber>(
      value, ObjectKind::kNumber,
      [&](const OwnObject& own) {
        *number = NPOSObjectImpl::OwnNumberValue(own);
      },
      [&](const CPOSNumber& handle) { *number = handle.Get(); });
}

// The text is interned, and the value holds the string object.
const char* ValidationRun::AsString(const CheckedValue& value) {
  // The answer of ReadAs can be dropped because `text` stays null when neither reader runs. Null
  // is therefore how callers learn that the value is not a string.
  const char* text = nullptr;
  ReadAs<CPOSString>(
      value, ObjectKind::kString,
      [&](const OwnObject& own) { text = NPOSObjectImpl::OwnStringText(own); },
      [&](const CPOSString& handle) { text = handle.Get(); });
  return text;
}

bool ValidationRun::AsUnicodeLength(const CheckedValue& value,
                                    uint32_t* length) {
  return ReadAs<CPOSUnicodeString>(
      value, ObjectKind::kUnicodeString,
      [&](const OwnObject& own) {
        const uint16_t* units = NPOSObjectImpl::OwnUnicodeUnits(own);
        // The length counts 16-bit units up to the terminating zero, not characters: a character
        // stored as a surrogate pair adds 2. An object without units has length 0.
        uint32_t count = 0;
        if (units != nullptr) {
          while (units[count] != 0) ++count;
        }
        *length = count;
      },
      [&](const CPOSUnicodeString& handle) { *length = handle.Length(); });
}

// Both outputs are written together or not at all. CheckBinData uses the size for the length
// bounds and the type name for the oneOf list.
bool ValidationRun::AsBinData(const CheckedValue& value, uint32_t* size,
                              const char** typeName) {
  return ReadAs<CPOSBinData>(
      value, ObjectKind::kBinData,
      [&](const OwnObject& own) {
        *size = NPOSObjectImpl::OwnBinDataSize(own);
        *typeName = NPOSObjectImpl::OwnBinDataTypeName(own);
      },
      [&](const CPOSBinData& handle) {
        *size = handle.GetSize();
        *typeName = handle.GetTypeName();
      });
}

// The readers are empty because the kind is the whole question; the pointer itself is not looked
// at.
bool ValidationRun::IsRawPointer(const CheckedValue& value) {
  return ReadAs<CPOSRawPointer>(
      value, ObjectKind::kRawPointer, [](const OwnObject&) {},
      [](const CPOSRawPointer&) {});
}

ValidationRun::~ValidationRun() {
  // Every check has ended, so no resolution is pinned.
  for (auto& entry : types_) delete entry.second;
}

// A depth equal to the limit still passes. The test comes before the recording, so deepest_ does
// not go past the limit. This is also what ends a definition that keeps leading back to itself:
// the check raises instead of using up the stack.
void ValidationRun::EnterDepth(int depth) {
  if (depth > NPOSObjectImpl::kMaxNestingDepth) {
    throw QEV_T_MT::ZORException(texts::kNestedTooDeeply);
  }
  if (depth > deepest_) deepest_ = depth;
}

// In a run without callbacks the first lookup is stored in the reference, so an array of 1000
// members of one type searches the map once for it. In a run with callbacks the reference stays
// unset, because RunCallback may delete the resolution it would point to.
TypeInfo* ValidationRun::Resolution(const char* typeName, const TypeRef* ref) {
  TypeInfo* info = ref != nullptr ? ref->info : nullptr;
  if (info == nullptr) {
    info = Lookup(typeName);
    // Without callbacks a resolution is never replaced.
    if (ref != nullptr && !hold_) ref->info = info;
  }
  return info;
}

// Returns the number of errors found, zero meaning that the value fits. The depth is tested before
// the name is resolved, so nesting too deep raises even where the type is a built-in one.
ValidationRun::ErrorCount ValidationRun::ValidateType(const char* typeName,
                                                      const CheckedValue& value,
                                                      MessageList& messages,
                                                      int depth,
                                                      const TypeRef* ref) {
  EnterDepth(depth);
  return CheckResolved(Resolution(typeName, ref), value, messages, depth);
}

// The two totals measure what memo_ holds and must be reset together with it, or Remember would
// take an empty memo for a full one. Message lists that Remember handed out from the memo end here
// too.
void ValidationRun::ForgetOutcomes() {
  memo_.clear();
  summaries_.clear();
  memoMessages_ = 0;
  memoBytes_ = 0;
}

void ValidationRun::Remember(const MemoKey& key, ErrorCount count, int height,
                             MessageList& scratch, const CheckedValue& value,
                             const MessageList** result) {
  Memo& memo = MemoOf(scratch);
  // The totals cover memo_ alone; outcomes that go to the other memo are not counted against these
  // limits.
  if (&memo == &memo_) {
    const size_t messages = scratch.Count();
    const size_t bytes = scratch.Bytes();
    // Remembered messages may take up to half of what a run may collect, which leaves the rest for
    // the lists being built. If the limit were 1000 messages, 450 remembered and 100 new ones
    // would exceed 500: the memo is emptied and the 100 are then stored. A list of 501 would not
    // be stored at all, even in an empty memo.
    if (memoMessages_ + messages > kMaxCollectedMessages / 2 ||
        memoBytes_ + bytes > kMaxCollectedBytes / 2) {
      ForgetOutcomes();
      if (messages > kMaxCollectedMessages / 2 ||
          bytes > kMaxCollectedBytes / 2) {
        return;  // *result stays the scratch list
      }
    }
    memoMessages_ += messages;
    memoBytes_ += bytes;
  }
  // The entry gets a handle to the value along with its outcome. A value that came without one,
  // but is not an empty slot, has a handle made from its container.
  CPOSObject held = value.held;
  if (held.IsEmpty() && value.container != nullptr) {
    held = CPOSObject(value.container);
  }
  // The scratch list is moved into the entry, so from here on the messages must be read through
  // `*result`, not through `scratch`.
  auto stored = memo.emplace(
      key, MemoEntry{count, height, std::move(scratch), std::move(held)});
  *result = &stored.first->second.messages;
}

// Built-in and undefined types leave through the first branch, where no callback is run. A
// callback registered under a built-in name such as "int" is therefore not called from here;
// callbacks belong to names the schema defines.
ValidationRun::ErrorCount ValidationRun::CheckResolved(
    TypeInfo* info, const CheckedValue& value, MessageList& messages,
    int depth) {
  switch (info->kind) {
    case TypeKind::kAny:
    case TypeKind::kBool:
    case TypeKind::kInt:
    case TypeKind::kReal:
    case TypeKind::kString:
    case TypeKind::kUnicodeString:
    case TypeKind::kBinData:
    case TypeKind::kRawPtr:
    case TypeKind::kObjRef:
    case TypeKind::kUndefined:
      return CheckBuiltin(*info, value, messages);
    default:
      break;
  }
  // Without callbacks no resolution is replaced and none has a callback to
  // run: the definition is the whole check, in a frame fewer.
  if (!hold_) return CheckDefinition(*info, value, messages, depth);
  return CheckWithCallbacks(info, value, messages, depth);
}

ValidationRun::ErrorCount ValidationRun::CheckBuiltin(const TypeInfo& info,
                                                      const CheckedValue& value,
                                                      MessageList& messages) {
  // An undefined name counts as one ordinary error of the value, with the name in its message, so
  // the check of the remaining members can go on.
  if (info.kind == TypeKind::kUndefined) {
    messages.Add(texts::kNoDefinition, {info.name.Text()});
    return 1;
  }
  const char* failure = KindFailure(info.kind, value);
  if (failure == nullptr) return 0;
  messages.Add(failure);
  return 1;
}

// RunCallback takes a pinned resolution out of types_ without deleting it, and the run's
// destructor frees just what types_ still holds. The pin is then the one left to delete it.
void ValidationRun::Pin::DeleteReplaced(TypeInfo* info) { delete info; }

ValidationRun::ErrorCount ValidationRun::CheckWithCallbacks(
    TypeInfo* info, const CheckedValue& value, MessageList& messages,
    int depth) {
  // The pin has to cover both steps below. A callback run for a nested value, or the one run for
  // this value, empties types_, and `info` with its name is still needed afterwards.
  const Pin pin(info);
  ErrorCount count = CheckDefinition(*info, value, messages, depth);
  // The callback sees just those values that already fit the definition, so it may rely on the
  // kind and bounds the schema states.
  if (count > 0) return count;
  return RunCallback(*info, value, messages);
}

TypeInfo* ValidationRun::Lookup(const char* typeName) {
  auto found = types_.find(typeName);
  if (found != types_.end()) return found->second;
  return Resolve(typeName);
}

TypeInfo* ValidationRun::Resolve(const char* typeName) {
  auto info = std::make_unique<TypeInfo>();
  info->name = CQEVStringAtom(typeName);
  const CQEVStringAtom& name = info->name;
  // Resolutions are filed under the atom's own text, which they keep alive.
  if (name.Text() != typeName) {
    // The same name may arrive as a text of its own at another address. It is looked up again
    // under the atom's text so that one name keeps one resolution; the new TypeInfo is then
    // dropped.
    auto found = types_.find(name.Text());
    if (found != types_.end()) return found->second;
  }
  struct Builtin {
    const CQEVStringAtom& word;
    TypeKind kind;
  };
  const Builtin builtins[] = {
      {words_.any, TypeKind::kAny},
      {words_.boolean, TypeKind::kBool},
      {words_.integer, TypeKind::kInt},
      {words_.real, TypeKind::kReal},
      {words_.string, TypeKind::kString},
      {words_.unicodeString, TypeKind::kUnicodeString},
      {words_.binData, TypeKind::kBinData},
      {words_.rawPtr, TypeKind::kRawPtr},
      {words_.qevObjRef, TypeKind::kObjRef},
      {words_.vxBaseObjRef, TypeKind::kObjRef},
  };
  bool builtin = false;
  // The built-in names are tried before the schema, so a schema entry named "int" has no effect on
  // what "int" means.
  for (const Builtin& candidate : builtins) {
    if (name == candidate.word) {
      info->kind = candidate.kind;
      builtin = true;
      break;
    }
  }
  if (!builtin) {
    const CPOSDict& schema = validator_.schema();
    if (!schema.IsEmpty()) {
      // An entry that is missing and one that is not a dictionary are treated alike: the kind
      // stays as TypeInfo starts out. If ResolveDefinition raises, nothing has been filed yet and
      // the unique_ptr frees the half-filled resolution.
      CPOSDict definition = schema.GetDict(name.Atom(), kQuiet);
      if (!definition.IsEmpty()) ResolveDefinition(*info, definition);
    }
  }
  // types_ holds plain pointers, so ownership passes to it by hand. Should the insertion raise,
  // nothing else would free the resolution, hence the delete before the exception goes on.
  TypeInfo* resolved = info.release();
  try {
    types_.emplace(resolved->name.Text(), resolved);
  } catch (...) {
    delete resolved;
    throw;
  }
  return resolved;
}

// Everything the checks need is read here once per resolution. Quiet reads make a keyword of the
// wrong kind count as absent, but a missing or unknown category raises: it is an error of the
// schema, not of the value, and does not become a message.
void ValidationRun::ResolveDefinition(TypeInfo& info,
                                      const CPOSDict& definition) {
  CPOSString categoryText =
      definition.GetString(words_.category.Atom(), kQuiet);
  if (categoryText.IsEmpty())
    ThrowFormatted(texts::kNoCategory, {info.name.Text()});
  // String objects hold interned texts, so the category's text is the text
  // of a word exactly when it is that word.
  const char* category = categoryText.Get();
  if (category == words_.integer.Text() || category == words_.real.Text()) {
    info.kind = TypeKind::kNumber;
    // The base keeps apart the two categories that share kNumber: CheckNumber asks for a whole
    // 32-bit number just when it is kInt, and picks its message for a wrong kind by it.
    info.base =
        category == words_.integer.Text() ? TypeKind::kInt : TypeKind::kReal;
    info.min = ReadBound(definition, words_.min);
    info.max = ReadBound(definition, words_.max);
    info.minExcl = ReadBound(definition, words_.minExcl);
    info.maxExcl = ReadBound(definition, words_.maxExcl);
  } else if (category == words_.string.Text() ||
             category == words_.binData.Text()) {
    // Strings and binary data share the length bounds and the oneOf list, but the list means
    // different things: CheckString compares the text with it, CheckBinData the name of the data's
    // type.
    info.kind = category == words_.string.Text() ? TypeKind::kStringDef
                                                 : TypeKind::kBinDataDef;
    info.minLen = ReadBound(definition, words_.minLen);
    info.maxLen = ReadBound(definition, words_.maxLen);
    if (info.kind == TypeKind::kStringDef) {
      info.illegalChars =
          Present(definition.GetString(words_.illegalChars.Atom(), kQuiet));
    }
    info.oneOf = Present(definition.GetArray(words_.oneOf.Atom(), kQuiet));
  } else if (category == words_.unicodeString.Text()) {
    info.kind = TypeKind::kUnicodeStringDef;
    info.minLen = ReadBound(definition, words_.minLen);
    info.maxLen = ReadBound(definition, words_.maxLen);
  } else if (category == words_.rawPtr.Text()) {
    // Such a definition asks no more of a value than the built-in name would. What it adds is a
    // name of its own, under which a callback can be registered.
    info.kind = TypeKind::kPointerDef;
    info.base = TypeKind::kRawPtr;
  } else if (category == words_.qevObjRef.Text() ||
             category == words_.vxBaseObjRef.Text()) {
    info.kind = TypeKind::kPointerDef;
    info.base = TypeKind::kObjRef;
  } else if (category == words_.array.Text()) {
    info.kind = TypeKind::kArray;
    info.minLen = ReadBound(definition, words_.minLen);
    info.maxLen = ReadBound(definition, words_.maxLen);
    // The member type may be one name for all members or an array of names. The array is asked for
    // just when there is no string, so at most one of memberType and memberTypes is set.
    info.memberType =
        Present(definition.GetString(words_.memberType.Atom(), kQuiet));
    if (info.memberType) {
      // The text is borrowed from the string object that info.memberType holds, so the two must
      // stay together in the same TypeInfo. The key and value types of a dictionary follow the
      // same rule.
      info.member.text = info.memberType->Get();
    } else {
      info.memberTypes =
          Present(definition.GetArray(words_.memberType.Atom(), kQuiet));
      if (info.memberTypes) {
        info.memberTypeRefs = ReadTypeRefs(*info.memberTypes, Direct());
      }
    }
  } else if (category == words_.dict.Text()) {
    info.kind = TypeKind::kDict;
    info.required = Present(definition.GetDict(words_.required.Atom(), kQuiet));
    info.keyType = Present(definition.GetString(words_.keyType.Atom(), kQuiet));
    if (info.keyType) info.key.text = info.keyType->Get();
    info.valueType =
        Present(definition.GetString(words_.valueType.Atom(), kQuiet));
    if (info.valueType) info.value.text = info.valueType->Get();
    info.optional = Present(definition.GetDict(words_.optional.Atom(), kQuiet));
    // The declarations as the member checks read them: the type of a key is
    // its entry when that is a string object.
    if (info.required) {
      for (CPOSDictIterator it(*info.required); !it.IsDone(); it.Next()) {
        info.requiredKeys.emplace_back(it.CurKey());
        // `key` refers to the element just added and is used before the next one is appended,
        // which could move the elements.
        const CQEVStringAtom& key = info.requiredKeys.back();
        CPOSString type = info.required->GetString(key.Atom(), kQuiet);
        // A required key whose entry is not a string is still listed in requiredKeys, but gets no
        // type text here.
        if (!type.IsEmpty())
          info.declared[key.Text()].required.text = type.Get();
      }
    }
    // A key may stand in both dictionaries. Its one entry in `declared` keeps the two types apart:
    // required {a: "int"} and optional {a: "real"} give required.text "int" and optional.text
    // "real".
    if (info.optional) {
      for (CPOSDictIterator it(*info.optional); !it.IsDone(); it.Next()) {
        const CQEVStringAtom key(it.CurKey());
        CPOSString type = info.optional->GetString(key.Atom(), kQuiet);
        if (!type.IsEmpty())
          info.declared[key.Text()].optional.text = type.Get();
      }
    }
  } else if (category == words_.unionWord.Text() ||
             category == words_.intersection.Text()) {
    info.kind = category == words_.unionWord.Text() ? TypeKind::kUnion
                                                    : TypeKind::kIntersection;
    info.set = Present(definition.GetArray(words_.set.Atom(), kQuiet));
    if (info.set) info.setRefs = ReadTypeRefs(*info.set, Direct());
  } else {
    throw QEV_T_MT::ZORException(texts::kUnknownCategory);
  }
  // The callback is copied into the resolution, so the usual check needs no search of the
  // registry. RunCallback asks the registry again when the resolution has been replaced in the
  // meantime.
  if (const CallbackEntry* entry =
          validator_.registry().Find(info.name.Text())) {
    info.callback = *entry;
  }
}

// Null means that the value fits; otherwise the answer is a constant message text that the caller
// adds to its list. Callers pass a built-in kind or the base of a number or pointer definition.
const char* ValidationRun::KindFailure(TypeKind kind,
                                       const CheckedValue& value) const {
  switch (kind) {
    case TypeKind::kAny:
      return nullptr;
    case TypeKind::kBool: {
      double number = 0.0;
      if (AsNumber(value, &number)) {
        // As a number, a bool must be exactly 0 or 1: 0.5 and 2 fail, and so does NaN, which is
        // unequal to both.
        return number != 0.0 && number != 1.0 ? texts::kBoolNumber : nullptr;
      }
      const char* text = AsString(value);
      if (text == nullptr) return texts::kBoolKind;
      // String objects hold interned texts: equal texts, equal addresses.
      return text != words_.trueWord.Text() && text != words_.falseWord.Text()
                 ? texts::kBoolString
                 : nullptr;
    }
    case TypeKind::kInt: {
      double number = 0.0;
      if (!AsNumber(value, &number)) return texts::kIntKind;
      // 3.0 passes, while 3.5 and 2147483648.0 fail, the latter being one above the largest signed
      // 32-bit integer.
      return IsInt32Value(number) ? nullptr : texts::kIntNotWhole;
    }
    case TypeKind::kReal: {
      double number = 0.0;
      return AsNumber(value, &number) ? nullptr : texts::kRealKind;
    }
    case TypeKind::kString:
      return AsString(value) == nullptr ? texts::kStringKind : nullptr;
    case TypeKind::kUnicodeString: {
      // The length is read just because the reader delivers it; the kind alone decides here, as it
      // does for binary data below.
      uint32_t length = 0;
      return AsUnicodeLength(value, &length) ? nullptr
                                             : texts::kUnicodeStringKind;
    }
    case TypeKind::kBinData: {
      uint32_t size = 0;
      const char* typeName = nullptr;
      return AsBinData(value, &size, &typeName) ? nullptr : texts::kBinDataKind;
    }
    case TypeKind::kRawPtr:
      return IsRawPointer(value) ? nullptr : texts::kRawPtrKind;
    case TypeKind::kObjRef:
      // Object references are raw-pointer objects.
      return IsRawPointer(value) ? nullptr : texts::kObjRefKind;
    default:
      return nullptr;
  }
}

ValidationRun::ErrorCount ValidationRun::CheckDefinition(
    const TypeInfo& info, const CheckedValue& value, MessageList& messages,
    int depth) {
  switch (info.kind) {
    case TypeKind::kNumber:
      return CheckNumber(info, value, messages);
    case TypeKind::kStringDef:
      return CheckString(info, value, messages);
    case TypeKind::kUnicodeStringDef:
      return CheckUnicodeString(info, value, messages);
    case TypeKind::kBinDataDef:
      return CheckBinData(info, value, messages);
    case TypeKind::kPointerDef: {
      const char* failure = KindFailure(info.base, value);
      if (failure == nullptr) return 0;
      messages.Add(failure);
      return 1;
    }
    case TypeKind::kArray:
      // The module's own array read directly, or any value through its
      // handle: two frames, so that the recursive one of the own arrays
      // keeps no room for the other's call.
      if (value.object != nullptr &&
          value.object->kind() == ObjectKind::kArray) {
        return CheckArray(info, value, messages, depth);
      }
      return CheckArrayThroughHandle(info, value, messages, depth);
    case TypeKind::kDict:
      return CheckDict(info, value, messages, depth);
    case TypeKind::kUnion:
      return CheckUnion(info, value, messages, depth);
    case TypeKind::kIntersection:
      return CheckIntersection(info, value, messages, depth);
    default:
      return 0;
  }
}

ValidationRun::ErrorCount ValidationRun::RunCallback(const TypeInfo& info,
                                                     const CheckedValue& value,
                                                     MessageList& messages) {
  // A resolution replaced while its check ran may hold a callback that a
  // callback since replaced: then the registry is asked again.
  CallbackEntry entry = info.callback;
  // A replaced resolution no longer stands for the current registry, so its copy of the callback
  // is ignored. If the name has since lost its callback, the empty entry makes the value pass.
  if (info.replaced) {
    const CallbackEntry* current = validator_.registry().Find(info.name.Text());
    entry = current == nullptr ? CallbackEntry{} : *current;
  }
  if (entry.callback == nullptr) return 0;
  // The buffer is made before any resolution is dropped, so a failure to get one leaves types_ and
  // the remembered outcomes as they were.
  QEV_T_MT::CQEVSharedBufferRef buffer =
      QEV_T_MT::CQEVSharedBufferRef::New(kMessageBufferSize);
  char* bytes = buffer.Bytes();
  // The callback may change the schema or the registry: every name is
  // resolved again after it. Resolutions in use stay until their checks end.
  for (auto& resolved : types_) {
    // `info` itself is pinned by CheckWithCallbacks, so its name can still be passed to the
    // callback below. No type reference is left pointing at a deleted resolution, because
    // Resolution stores none in a run with callbacks.
    if (resolved.second->pins == 0) {
      delete resolved.second;
    } else {
      resolved.second->replaced = true;
    }
  }
  types_.clear();
  // The outcomes remembered so far may not be those of checks made after
  // the callback.
  ++callbacks_;
  ForgetOutcomes();
  // A callback that writes nothing leaves an empty message, and one that
  // fills the whole buffer loses its last byte to the terminating zero.
  bytes[0] = '\0';
  int32_t accepted = entry.callback(value.container, info.name.Atom(),
                                    buffer.Get(), entry.clientData);
  // Any answer other than zero accepts the value, and a text the callback may have written is then
  // ignored. A refusal counts as one error, whatever the text says.
  if (accepted != 0) return 0;
  bytes[kMessageBufferSize - 1] = '\0';
  messages.Add(bytes);
  return 1;
}

ValidationRun::ErrorCount ValidationRun::CheckNumber(
    const TypeInfo& info, const CheckedValue& value,
    MessageList& messages) const {
  double v = 0.0;
  if (!AsNumber(value, &v)) {
    messages.Add(info.base == TypeKind::kInt ? texts::kIntKind
                                             : texts::kRealKind);
    return 1;
  }
  // This comes before the bounds, so an int that is not a whole 32-bit number gives one message
  // and no bound messages. It also stops NaN, which can reach the comparisons below only for a
  // real.
  if (info.base == TypeKind::kInt && !IsInt32Value(v)) {
    messages.Add(texts::kIntNotWhole);
    return 1;
  }
  // The comparison that fails a value against its bound, inline (a table
  // of procedures would be a call per bound and value).
  enum class Fails { kBelow, kAbove, kAtOrBelow, kAtOrAbove };
  struct BoundTest {
    const Bound& bound;
    Fails fails;
    const char* message;
  };
  // Every comparison with a NaN is false, so a NaN never fails.
  const BoundTest tests[] = {
      {info.min, Fails::kBelow, texts::kBelowMin},
      {info.max, Fails::kAbove, texts::kAboveMax},
      {info.minExcl, Fails::kAtOrBelow, texts::kBelowMinExcl},
      {info.maxExcl, Fails::kAtOrAbove, texts::kAboveMaxExcl},
  };
  ErrorCount count = 0;
  // The bounds are tested independently and may each add a message. With min 5 and minExcl 5, the
  // value 4 fails both and counts 2, while 5 fails just minExcl and counts 1.
  for (const BoundTest& test : tests) {
    if (!test.bound.present) continue;
    const double b = test.bound.value;
    bool failed = false;
    switch (test.fails) {
      case Fails::kBelow:
        failed = v < b;
        break;
      case Fails::kAbove:
        failed = v > b;
        break;
      case Fails::kAtOrBelow:
        failed = v <= b;
        break;
      case Fails::kAtOrAbove:
        failed = v >= b;
        break;
    }
    if (failed) {
      // The message shows the bound that was missed, not the value.
      messages.Add(test.message, {b});
      ++count;
    }
  }
  return count;
}

// Lengths are compared with the bounds as doubles, and a bound is cut to an integer just for its
// message. With minLen 2.5 a length of 2 fails and the message shows 2. The two tests are
// independent: with minLen 5 and maxLen 3 a length of 4 gives two errors.
ValidationRun::ErrorCount ValidationRun::CheckLengthBounds(
    const TypeInfo& info, double length, const char* tooShort,
    const char* tooLong, MessageList& messages) const {
  ErrorCount count = 0;
  if (info.minLen.present && info.minLen.value > length) {
    messages.Add(tooShort, {TruncateToInt32(info.minLen.value)});
    ++count;
  }
  if (info.maxLen.present && info.maxLen.value < length) {
    messages.Add(tooLong, {TruncateToInt32(info.maxLen.value)});
    ++count;
  }
  return count;
}

// Gives the set of texts that open info.oneOf, built at the first use and kept in the resolution,
// or null when the list must be read through its handle. info.oneOf must be present. The test of
// the reading rows is repeated on every call, before a kept index is returned.
const OneOfIndex* ValidationRun::IndexOfOneOf(const TypeInfo& info) {
  // Reading directly skips calls of Count, GetAt, IsPOSString and Get: only
  // while those are the module's own (the route's reading rows), which read
  // and do nothing else.
  if (!NPOSObjectImpl::AllOwn(NPOSObjectImpl::kReadingRows)) return nullptr;
  if (info.oneOfIndex) return info.oneOfIndex.get();
  const NPOSObjectImpl::OwnObject* list =
      NPOSObjectImpl::OwnObjectOf(info.oneOf->Container());
  if (list == nullptr || list->kind() != ObjectKind::kArray) return nullptr;
  const NPOSObjectImpl::OwnArrayView array(*list);
  // The string object at `i`, or null.
  const auto stringAt = [&](uint32_t i) -> const NPOSObjectImpl::OwnObject* {
    const NPOSObjectImpl::OwnObject* element =
        NPOSObjectImpl::OwnObjectOf(array.ElementAt(i));
    return element != nullptr && element->kind() == ObjectKind::kString
               ? element
               : nullptr;
  };
  auto index = std::make_unique<OneOfIndex>();
  const uint32_t count = array.Count();
  size_t bytes = 0;
  uint32_t indexed = 0;
  // Indexing stops at the first element that is not a string, and IsOneOf takes the rest one by
  // one: for "a", "b", 7, "c" the index covers two elements and the scan starts at the 7. This
  // pass also adds up the bytes to reserve.
  for (; indexed < count; ++indexed) {
    const NPOSObjectImpl::OwnObject* element = stringAt(indexed);
    if (element == nullptr) break;
    bytes += std::strlen(NPOSObjectImpl::OwnStringText(*element));
  }
  // The views point into `storage`, which is not reallocated once reserved.
  index->storage.reserve(bytes);
  index->texts.reserve(indexed);
  // The texts are stored end to end without terminating zeros: "red" and "blue" take 7 bytes, with
  // views at offset 0, length 3, and offset 3, length 4.
  for (uint32_t i = 0; i < indexed; ++i) {
    const char* text = NPOSObjectImpl::OwnStringText(*stringAt(i));
    const size_t start = index->storage.size();
    index->storage.append(text);
    index->texts.emplace(index->storage.data() + start,
                         index->storage.size() - start);
  }
  // This counts positions in the list, not distinct texts, so duplicates do not shift the place
  // where the scan goes on.
  index->indexed = indexed;
  // Moving the pointer leaves the OneOfIndex where it is on the heap, so the views into its
  // storage stay valid.
  info.oneOfIndex = std::move(index);
  return info.oneOfIndex.get();
}

// Without a list every text passes. With one, the index answers for the leading strings and the
// loop takes up the elements after them; a match in the index returns before a later element is
// touched, just as a scan from the start would.
bool ValidationRun::IsOneOf(const TypeInfo& info, const char* text) const {
  if (!info.oneOf) return true;
  const CPOSArray& list = *info.oneOf;
  uint32_t start = 0;
  const OneOfIndex* index = text != nullptr ? IndexOfOneOf(info) : nullptr;
  if (index != nullptr) {
    if (index->texts.count(std::string_view(text)) != 0) return true;
    start = index->indexed;
  }
  const uint32_t count = list.Count();
  for (uint32_t i = start; i < count; ++i) {
    CPOSString element(list.GetAt(i, kQuiet));
    if (std::strcmp(element.Get(), text) == 0) return true;
  }
  return false;
}

// A value that is not a string gives one message and ends the check. Otherwise length, illegal
// characters and the oneOf list are all tested and their errors added up: with minLen 3 and
// illegalChars "/", the text "a/" counts 2.
ValidationRun::ErrorCount ValidationRun::CheckString(
    const TypeInfo& info, const CheckedValue& value,
    MessageList& messages) const {
  const char* text = AsString(value);
  if (text == nullptr) {
    messages.Add(texts::kStringKind);
    return 1;
  }
  // The length is in bytes, so a character that takes two bytes in UTF-8 counts as 2 against the
  // bounds.
  ErrorCount count = CheckLengthBounds(
      info, static_cast<double>(std::strlen(text)), texts::kStringTooShort,
      texts::kStringTooLong, messages);
  if (info.illegalChars) {
    const char* illegal = info.illegalChars->Get();
    // An empty illegalChars forbids nothing, since strpbrk then finds no match.
    if (std::strpbrk(text, illegal) != nullptr) {
      messages.Add(texts::kIllegalChars, {illegal});
      ++count;
    }
  }
  if (!IsOneOf(info, text)) {
    messages.Add(texts::kNotOneOf);
    ++count;
  }
  return count;
}

// The length bounds are the whole check for this category; ResolveDefinition reads neither
// illegalChars nor oneOf for it. The length is in 16-bit units, as AsUnicodeLength counts them.
ValidationRun::ErrorCount ValidationRun::CheckUnicodeString(
    const TypeInfo& info, const CheckedValue& value,
    MessageList& messages) const {
  uint32_t length = 0;
  if (!AsUnicodeLength(value, &length)) {
    messages.Add(texts::kUnicodeStringKind);
    return 1;
  }
  return CheckLengthBounds(info, length, texts::kUnicodeTooShort,
                           texts::kUnicodeTooLong, messages);
}

// The bounds apply to the size of the data and share their message texts with strings. The oneOf
// list is held against the name of the data's type; the contents are not examined.
ValidationRun::ErrorCount ValidationRun::CheckBinData(
    const TypeInfo& info, const CheckedValue& value,
    MessageList& messages) const {
  uint32_t size = 0;
  const char* typeName = nullptr;
  if (!AsBinData(value, &size, &typeName)) {
    messages.Add(texts::kBinDataKind);
    return 1;
  }
  ErrorCount count = CheckLengthBounds(info, size, texts::kStringTooShort,
                                       texts::kStringTooLong, messages);
  if (!IsOneOf(info, typeName)) {
    messages.Add(texts::kTypeNameNotOneOf);
    ++count;
  }
  return count;
}

}  // namespace NPOSValidatorImpl
