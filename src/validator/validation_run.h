// ValidationRun: one validation of a value against a type of a
// StructValidator's schema. The run resolves each type name once, the first
// time it meets it: what the name stands for (a built-in type, a category of
// definition, or nothing), the keywords of its definition and its callback.
// Later checks of the same name use that resolution until a callback runs;
// a callback may change the schema or the registry, so every name met after
// it is resolved again.
//
// Where one value is checked against several types (the alternatives of a
// union or an intersection, a dictionary member that more than one keyword
// declares), the run remembers the outcome of each (type, value) pair, its
// error count and messages, so that a type reached along many paths costs
// one check. An outcome during which a callback ran is not remembered, and a
// callback forgets every outcome: callbacks are called wherever they would
// be without the memo.
//
// Messages of checks that may be dropped (the alternatives of a union, when
// no callback is registered) are first made as summaries, which count
// nothing; their texts are made only when the union fails, by checking the
// alternatives again. So a run counts against its cap only the messages it
// holds towards its answer (message_list.h). A run lives on the stack of one
// Validate call and is not thread-safe.
#ifndef QEV_VALIDATOR_VALIDATION_RUN_H_
#define QEV_VALIDATOR_VALIDATION_RUN_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "handles/cpos_handles.h"
#include "handles/object_views.h"
#include "handles/route.h"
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

struct TypeInfo;

// The texts of a "oneof" list for a check that may read it directly: the
// list is one of this module's arrays and the broker hands out the module's
// own array and string readers. It holds copies of the texts of the leading
// elements that are this module's string objects, the first `indexed`
// elements; a value whose text is not among them is compared with the
// elements from there on, one at a time, as without the index.
struct OneOfIndex {
  std::string storage;
  std::unordered_set<std::string_view> texts;
  uint32_t indexed = 0;
};

// A type name that a definition gives, as the interned text of a string
// object the definition holds (null where the entry is not a string), and
// its resolution once a check of a validation without callbacks made it.
struct TypeRef {
  const char* text = nullptr;
  mutable TypeInfo* info = nullptr;
};

// A resolved type name: its atom, kind, and the keywords its category reads.
// The TypeRefs are read with the definition; checks use them only when no
// callback can run, and read the definition's objects again otherwise.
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
  // Made by the first check that may read "oneof" directly.
  mutable std::unique_ptr<OneOfIndex> oneOfIndex;
  // Arrays: the type of every element, or the types one per element.
  std::optional<CPOSString> memberType;
  TypeRef member;
  std::optional<CPOSArray> memberTypes;
  std::vector<TypeRef> memberTypeRefs;
  // Dictionaries.
  std::optional<CPOSString> keyType;
  TypeRef key;
  std::optional<CPOSString> valueType;
  TypeRef value;
  std::optional<CPOSDict> required;
  std::optional<CPOSDict> optional;
  // The keys of `required` in the order its iterator gives them.
  std::vector<QEV_T_MT::CQEVStringAtom> requiredKeys;
  // The types `required` and `optional` give each key, by the address of the
  // key's interned text; null where one gives none. Read while the
  // resolution was not replaced, when nothing can have changed them.
  struct Declared {
    TypeRef required;
    TypeRef optional;
  };
  std::unordered_map<const char*, Declared> declared;
  // Unions and intersections.
  std::optional<CPOSArray> set;
  std::vector<TypeRef> setRefs;

  // Checks using this resolution now; a resolution replaced while in use
  // is deleted by the last of them.
  int pins = 0;
  bool replaced = false;
};

// A value being checked. The container is borrowed from whoever holds the
// value (the caller, an array, a dictionary); `object` is its property
// object when the container is one of this module's, else null. `held` is a
// reference of the check's own: to a value from elsewhere, which is then
// tested through its handle as a client would, and to every nested value
// while callbacks may run and change what holds it.
struct CheckedValue {
  QEVContainer container = nullptr;
  const NPOSObjectImpl::OwnObject* object = nullptr;
  CPOSObject held;
};

class ValidationRun {
 public:
  // A run of `validator` whose message lists charge `budget`; both outlive
  // the run.
  ValidationRun(const StructValidator& validator, MessageBudget& budget);
  ValidationRun(const ValidationRun&) = delete;
  ValidationRun& operator=(const ValidationRun&) = delete;
  ~ValidationRun();

  // Errors counted by one check; zero means valid. A failed union counts one
  // error whatever the number of its messages.
  using ErrorCount = int64_t;

  // Checks `value` against the type named by the interned text `typeName`,
  // adding its messages to `messages`. `depth` counts the nested checks
  // above this one; past the nesting limit the validation fails.
  // `ref`, when given, names the type and keeps its resolution for the next
  // check of the same name (without callbacks only).
  ErrorCount ValidateType(const char* typeName, const CheckedValue& value,
                          MessageList& messages, int depth,
                          const TypeRef* ref = nullptr);

  // The checked value of `container` (null: an empty slot), taking a
  // reference of its own when `hold` or when the container is not read
  // directly (raising as adopting it raises). It is read directly when it
  // is one of this module's property objects and the run's choice is
  // direct now.
  CheckedValue MakeValue(QEVContainer container, bool hold);
  // The same, inline, for the loops over elements that make it out of line
  // themselves (ElementValue, compound_checks.cpp).
  CheckedValue MakeValueInline(QEVContainer container, bool hold) {
    CheckedValue value;
    value.container = container;
    if (container == nullptr) return value;
    value.object = NPOSObjectImpl::OwnObjectNamed(container, DirectName());
    // Not read directly: tested through its handle.
    if (hold || value.object == nullptr) value.held = CPOSObject(container);
    return value;
  }
  // Whether the run may read the module's own objects directly now: every
  // reading row of the route is the module's own. With callbacks it is
  // asked again for every value, so that a table a callback replaced is
  // followed from then on; without, no host code runs during the run and
  // the choice made at its start holds.
  bool Direct() { return hold_ ? reading_.Direct() : direct_; }
  // The name to find the module's own objects by while reading directly,
  // else null.
  const char* DirectName() {
    if (!hold_) return direct_name_;
    return reading_.Direct() ? NPOSObjectImpl::OwnImplName() : nullptr;
  }

 private:
  class Alternatives;

  // Holds a resolution in use for the scope of a check.
  class Pin {
   public:
    explicit Pin(TypeInfo* info) : info_(info) { ++info_->pins; }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    ~Pin() {
      if (--info_->pins == 0 && info_->replaced) DeleteReplaced(info_);
    }

   private:
    // Out of line: the destruction of a resolution would otherwise be made
    // in the frame of every check that holds one, on the recursive path.
    [[gnu::noinline]] static void DeleteReplaced(TypeInfo* info);

    TypeInfo* info_;
  };

  // The resolution of `typeName`, made when the name was not met yet or a
  // callback ran since.
  TypeInfo* Lookup(const char* typeName);
  // The resolution of `typeName`, kept in `ref` when given (without
  // callbacks only).
  TypeInfo* Resolution(const char* typeName, const TypeRef* ref);
  // Raises the nesting failure past the nesting limit, and notes the depth
  // for the memo's heights.
  void EnterDepth(int depth);
  // Checks `value` against the resolved type.
  ErrorCount CheckResolved(TypeInfo* info, const CheckedValue& value,
                           MessageList& messages, int depth);
  // The parts of CheckResolved off its path through nested definitions:
  // the built-in kinds and undefined names, and the check that holds its
  // resolution in use while callbacks may run.
  [[gnu::noinline]] ErrorCount CheckBuiltin(const TypeInfo& info,
                                            const CheckedValue& value,
                                            MessageList& messages);
  [[gnu::noinline]] ErrorCount CheckWithCallbacks(TypeInfo* info,
                                                  const CheckedValue& value,
                                                  MessageList& messages,
                                                  int depth);
  // ValidateType through the memo: the outcome of a pair checked before, or
  // the check made now with `scratch` as its list (remembered when no
  // callback ran). `*result` receives the list of the outcome's messages,
  // valid until the next check. Inlined into the checks of alternatives,
  // which are in compound_checks.cpp with it; CheckSharedOutOfLine is the
  // same in a frame of its own.
  [[gnu::always_inline]] ErrorCount CheckShared(const char* typeName,
                                                const TypeRef* ref,
                                                const CheckedValue& value,
                                                int depth, MessageList& scratch,
                                                const MessageList** result);
  [[gnu::noinline]] ErrorCount CheckSharedOutOfLine(
      const char* typeName, const TypeRef* ref, const CheckedValue& value,
      int depth, MessageList& scratch, const MessageList** result);
  TypeInfo* Resolve(const char* typeName);
  void ResolveDefinition(TypeInfo& info, const CPOSDict& definition);

  // What the value holds, when it is of the kind: false (null) otherwise.
  static bool AsNumber(const CheckedValue& value, double* number);
  static const char* AsString(const CheckedValue& value);
  static bool AsUnicodeLength(const CheckedValue& value, uint32_t* length);
  static bool AsBinData(const CheckedValue& value, uint32_t* size,
                        const char** typeName);
  static bool IsRawPointer(const CheckedValue& value);

  // The built-in kind test of `kind`: the message of its failure, or null.
  const char* KindFailure(TypeKind kind, const CheckedValue& value) const;
  // Out of line, so that the scalar checks it inlines take no room in the
  // frames of its callers; it ends in a jump to the compound checks.
  [[gnu::noinline]] ErrorCount CheckDefinition(const TypeInfo& info,
                                               const CheckedValue& value,
                                               MessageList& messages,
                                               int depth);
  ErrorCount RunCallback(const TypeInfo& info, const CheckedValue& value,
                         MessageList& messages);

  // Scalar categories: the value's kind first, then every keyword test.
  ErrorCount CheckNumber(const TypeInfo& info, const CheckedValue& value,
                         MessageList& messages) const;
  ErrorCount CheckString(const TypeInfo& info, const CheckedValue& value,
                         MessageList& messages) const;
  ErrorCount CheckUnicodeString(const TypeInfo& info, const CheckedValue& value,
                                MessageList& messages) const;
  ErrorCount CheckBinData(const TypeInfo& info, const CheckedValue& value,
                          MessageList& messages) const;
  // The length keywords shared by the string and binary-data checks.
  ErrorCount CheckLengthBounds(const TypeInfo& info, double length,
                               const char* tooShort, const char* tooLong,
                               MessageList& messages) const;
  // True when `text` equals an element of the definition's "oneof" array, or
  // when there is none. The elements are compared in order, up to the first
  // equal one; through the list's index where there may be one.
  bool IsOneOf(const TypeInfo& info, const char* text) const;
  // The index of the definition's "oneof" list, made now when there is none
  // yet; null where the list must be read through its handle.
  static const OneOfIndex* IndexOfOneOf(const TypeInfo& info);

  // Compound categories: they check nested values with lists of their own
  // and copy the nested messages over with a prefix. CheckArray takes the
  // module's own array read directly; every other value goes to
  // CheckArrayThroughHandle, which also gives the kind's message.
  ErrorCount CheckArray(const TypeInfo& info, const CheckedValue& value,
                        MessageList& messages, int depth);
  // The parts of CheckArray, each in a frame of its own: the length
  // keywords, then the elements against "membertype" or "membertypes",
  // adding to `count`.
  // Each is a template over the view of the array or the dictionary
  // (handles/object_views.h): read directly, or through its handle.
  template <class View>
  [[gnu::always_inline]] ErrorCount CheckArrayOf(const TypeInfo& info,
                                                 const View& array,
                                                 MessageList& messages,
                                                 int depth);
  [[gnu::noinline]] ErrorCount CheckArrayThroughHandle(
      const TypeInfo& info, const CheckedValue& value, MessageList& messages,
      int depth);
  // The checked value of the element at `index` of `array`, in a frame of
  // its own, away from the recursive frame of the array's check.
  template <class View>
  [[gnu::noinline]] CheckedValue ElementValue(const View& array,
                                              uint32_t index);
  template <class View>
  [[gnu::noinline]] ErrorCount CheckArrayLength(const TypeInfo& info,
                                                const View& array,
                                                MessageList& messages);
  template <class View>
  [[gnu::always_inline]] ErrorCount CheckElements(const TypeInfo& info,
                                                  const View& array,
                                                  ErrorCount count,
                                                  MessageList& messages,
                                                  int depth);
  // Adds the messages of a failed nested check behind the prefix
  // `prefixFormat` formatted with the texts `first` and, unless null,
  // `second`; out of line, away from the recursive frames.
  [[gnu::noinline]] static void AddPrefixed(const MessageList& nested,
                                            const char* prefixFormat,
                                            const char* first,
                                            const char* second,
                                            MessageList& messages);
  [[gnu::noinline]] static void AddElementMessages(const MessageList& nested,
                                                   uint32_t index,
                                                   MessageList& messages);
  template <class View>
  [[gnu::noinline]] ErrorCount CheckElementTypes(const TypeInfo& info,
                                                 const View& array,
                                                 ErrorCount count,
                                                 MessageList& messages,
                                                 int depth);
  ErrorCount CheckDict(const TypeInfo& info, const CheckedValue& value,
                       MessageList& messages, int depth);
  template <class View>
  [[gnu::always_inline]] ErrorCount CheckDictOf(const TypeInfo& info,
                                                View& dict,
                                                MessageList& messages,
                                                int depth);
  [[gnu::noinline]] ErrorCount CheckDictThroughHandle(const TypeInfo& info,
                                                      const CheckedValue& value,
                                                      MessageList& messages,
                                                      int depth);
  // The "required" keys that `dict` lacks, each with its message.
  template <class View>
  [[gnu::noinline]] ErrorCount CheckRequiredKeys(const TypeInfo& info,
                                                 const View& dict,
                                                 MessageList& messages);
  // Every member of `dict` against its declared types, adding to `count`;
  // kHeld when callbacks may run. Without callbacks it is made in the frame
  // of CheckDict, with them in CheckMembersHeld's.
  template <bool kHeld, class View>
  [[gnu::always_inline]] ErrorCount CheckMembers(const TypeInfo& info,
                                                 const View& dict,
                                                 ErrorCount count,
                                                 MessageList& messages,
                                                 int depth);
  // The key `text`, as a string, against "keytype".
  template <class View>
  [[gnu::noinline]] ErrorCount CheckMembersHeld(const TypeInfo& info,
                                                const View& dict,
                                                MessageList& messages,
                                                int depth);
  [[gnu::noinline]] ErrorCount CheckMemberKey(const TypeInfo& info,
                                              const char* text,
                                              MessageList& messages, int depth);
  [[gnu::noinline]] static void AddUnknownMember(const char* text,
                                                 MessageList& messages);
  ErrorCount CheckUnion(const TypeInfo& info, const CheckedValue& value,
                        MessageList& messages, int depth);
  ErrorCount CheckIntersection(const TypeInfo& info, const CheckedValue& value,
                               MessageList& messages, int depth);

  const StructValidator& validator_;
  const ValidatorWords& words_;
  // Whether callbacks may run: then nested values are held, not borrowed.
  const bool hold_;
  // Resolutions by the address of their interned name.
  std::unordered_map<const char*, TypeInfo*> types_;
  // The budget of the lists whose texts the run keeps.
  MessageBudget& budget_;
  // The budget of summaries: lists of alternatives tried before their
  // messages are known to be needed.
  MessageBudget summary_{MessageKeeping::kSummaries};

  // The memo: outcomes by resolution and container (null: an empty slot).
  // An entry holds a reference to the container, so that the address names
  // the same value while the run lasts, and the height its check reached
  // below its own depth, so that a hit deeper down fails the nesting limit
  // where the check would.
  struct MemoKey {
    const TypeInfo* type;
    QEVContainer value;
    bool operator==(const MemoKey& other) const {
      return type == other.type && value == other.value;
    }
  };
  struct MemoKeyHash {
    size_t operator()(const MemoKey& key) const {
      const size_t a = reinterpret_cast<uintptr_t>(key.type);
      const size_t b = reinterpret_cast<uintptr_t>(key.value);
      return a * 0x9E3779B97F4A7C15ull ^ (b >> 4) * 0xC2B2AE3D27D4EB4Full;
    }
  };
  struct MemoEntry {
    ErrorCount count;
    int height;
    MessageList messages;
    CPOSObject held;
  };
  using Memo = std::unordered_map<MemoKey, MemoEntry, MemoKeyHash>;
  // Outcomes with texts, and outcomes with summaries.
  Memo memo_;
  Memo summaries_;
  Memo& MemoOf(const MessageList& list) {
    return list.budget().keeping == MessageKeeping::kTexts ? memo_ : summaries_;
  }
  // The messages and bytes of the texts the memo holds, which count against
  // the run's budget. Past half of its limits the memo is emptied rather
  // than the validation failed: it only spares checks made again.
  size_t memoMessages_ = 0;
  size_t memoBytes_ = 0;
  // Empties the memo, giving back what it counted.
  void ForgetOutcomes();
  // Keeps the outcome of a check made through the memo and points `*result`
  // at its messages; out of line, away from the recursive frames.
  [[gnu::noinline]] void Remember(const MemoKey& key, ErrorCount count,
                                  int height, MessageList& scratch,
                                  const CheckedValue& value,
                                  const MessageList** result);
  // The deepest check since the innermost check through the memo started.
  int deepest_ = 0;
  // Callbacks called so far.
  uint64_t callbacks_ = 0;
  NPOSObjectImpl::DirectChoice reading_{NPOSObjectImpl::kReadingRows};
  const bool direct_ = reading_.Direct();
  const char* const direct_name_ =
      direct_ ? NPOSObjectImpl::OwnImplName() : nullptr;
};

}  // namespace NPOSValidatorImpl

#endif  // QEV_VALIDATOR_VALIDATION_RUN_H_
