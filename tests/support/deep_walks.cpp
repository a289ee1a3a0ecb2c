/*
 * Feeds the module inputs nested exactly to the limit or one level past it, and turns each result
 * into a short string that a test can compare. The inputs are built in loops, either as live
 * containers or as text, so preparing them takes no stack per level. A walk finds its procedures
 * through the current broker, so the module must already be initialised there. It then runs the
 * procedure under test and reduces the result to an answer, in most cases through Outcome. The
 * table at the end binds the walks to the rows of QEV_DEEP_WALKS.
 */
#include "support/deep_walks.h"

#include <string>
#include <vector>

#include "qev/pos.h"
#include "qev/streamer.h"
#include "qev/validator.h"
#include "qevhost/broker.h"
#include "qevhost/handles.h"

namespace {

// Has to agree with the limit the module enforces. The offsets expected in QEV_DEEP_WALKS depend
// on it too, so a change here means working those out again.
constexpr int kLimit = 1000;
// The trailing space separates the header from the body, which Deserialize appends directly.
constexpr char kTypeAHeader[] = "POSStreamerTypeA_Version1.0 ";

// Looks the procedure up afresh on each call, so a walk follows whichever broker is current
// instead of keeping a pointer from an earlier one.
template <class Proc>
Proc Find(const char* iface, const char* method, const char* procType) {
  return qevhost::Broker::Current()->Find<Proc>(iface, method, procType);
}

// The last report since the last call ("" when none); clears them.
std::string TakeLastReport() {
  qevhost::Broker& broker = *qevhost::Broker::Current();
  // A copy, because the broker's list is cleared before the last text is returned.
  const std::vector<std::string> reports = broker.reports();
  broker.ClearReports();
  return reports.empty() ? std::string() : reports.back();
}

// "" when `ok`, else the last report.
std::string Outcome(bool ok) {
  // Taken even when `ok` is true, so that a report left by this walk cannot pass for the failure
  // of the next. A failure without a report still answers a non-empty text, since "" stands for
  // success.
  const std::string report = TakeLastReport();
  return ok ? std::string() : report.empty() ? "failed" : report;
}

// `levels` arrays, each the only element of the next; the innermost is
// empty. Built one level at a time, without recursion.
qevhost::ContainerRef NestedArrays(int levels) {
  const auto newArray = Find<POSArrayNewPOSArrayProc>(
      POS_ARRAY_INTERFACE, "NewPOSArray", "POSArrayNewPOSArrayProc");
  const auto append = Find<POSArrayAppendProc>(POS_ARRAY_INTERFACE, "Append",
                                               "POSArrayAppendProc");
  qevhost::ContainerRef inner(newArray());
  // Starts at 1 because the innermost array is already a level: for levels = 3 the loop wraps it
  // twice. The append has to come before the move, which overwrites the handle to the level just
  // nested.
  for (int i = 1; i < levels; ++i) {
    qevhost::ContainerRef outer(newArray());
    append(outer.get(), inner.get());
    inner = std::move(outer);
  }
  return inner;
}

// `levels` dictionaries, each under the key k of the next.
qevhost::ContainerRef NestedDicts(int levels) {
  const auto newDict = Find<POSDictNewPOSDictProc>(
      POS_DICT_INTERFACE, "NewPOSDict", "POSDictNewPOSDictProc");
  const auto put =
      Find<POSDictPutProc>(POS_DICT_INTERFACE, "Put", "POSDictPutProc");
  // One atom serves as the key at every level. The innermost dictionary gets no entry, so 3 levels
  // hold 2 entries.
  const qevhost::Atom key("k");
  qevhost::ContainerRef inner(newDict());
  for (int i = 1; i < levels; ++i) {
    qevhost::ContainerRef outer(newDict());
    put(outer.get(), key.get(), inner.get());
    inner = std::move(outer);
  }
  return inner;
}

qevhost::ContainerRef Nested(bool arrays, int levels) {
  return arrays ? NestedArrays(levels) : NestedDicts(levels);
}

// Gives 1000 or 1001 levels; the two runs of a walk differ by a single level, so they pin down the
// exact edge.
int Levels(bool pastTheLimit) { return pastTheLimit ? kLimit + 1 : kLimit; }

std::string CreateFromText(const std::string& text) {
  const auto create = Find<POSObjectCreateFromTextProc>(
      POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
  // Starts as null so that a failure which sets no position can be told from a syntax error; only
  // the first falls back to the last report. The position points into `text`, so subtracting its
  // start gives the offset.
  const char* position = nullptr;
  const qevhost::ContainerRef object(create(text.c_str(), &position));
  if (object) return Outcome(true);
  if (position == nullptr) return Outcome(false);
  return "syntax error at " + std::to_string(position - text.c_str());
}

// `levels` levels whose openers are `openers[i % 2]`, the closers to match,
// around `leaf`.
std::string NestedText(int levels, const char* const (&openers)[2],
                       const char* const (&closers)[2], const char* leaf) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += openers[i % 2];
  text += leaf;
  // Runs backwards so that the innermost level closes first and each closer meets the opener of
  // its own index. With 3 levels of "<(key) " and "[", the openers go dictionary, array,
  // dictionary, and the closers are ">", "]", ">".
  for (int i = levels - 1; i >= 0; --i) text += closers[i % 2];
  return text;
}

std::string CreateFromTextArrays(bool pastTheLimit) {
  // Each opener is one character, so the 1001st, the first past the limit, stands at offset 1000.
  return CreateFromText(NestedText(Levels(pastTheLimit), {"[", "["},
                                   {"]", "]"}, ""));
}

std::string CreateFromTextDicts(bool pastTheLimit) {
  // The key is part of the opener, which makes it three characters long: the 1001st starts at 3 *
  // 1000 = 3000. The leaf gives the innermost key its value.
  return CreateFromText(NestedText(Levels(pastTheLimit), {"<k ", "<k "},
                                   {">", ">"}, "1"));
}

// Dictionaries with bracketed keys around arrays, a Unicode string inside.
std::string CreateFromTextMixed(bool pastTheLimit) {
  // A pair of openers takes 7 + 1 = 8 characters, and 1000 levels are 500 pairs, so the 1001st
  // opener, a dictionary again, starts at offset 4000.
  return CreateFromText(NestedText(Levels(pastTheLimit), {"<(key) ", "["},
                                   {">", "]"}, "`0041`"));
}

std::string Clone(bool arrays, bool pastTheLimit) {
  const auto clone = Find<POSObjectCloneProc>(POS_OBJECT_INTERFACE, "Clone",
                                              "POSObjectCloneProc");
  const qevhost::ContainerRef object = Nested(arrays, Levels(pastTheLimit));
  const qevhost::ContainerRef copy(clone(object.get()));
  return Outcome(static_cast<bool>(copy));
}

std::string CloneArrays(bool pastTheLimit) { return Clone(true, pastTheLimit); }
std::string CloneDicts(bool pastTheLimit) { return Clone(false, pastTheLimit); }

std::string IsEqual(bool arrays, bool pastTheLimit) {
  const auto isEqual = Find<POSObjectIsEqualProc>(
      POS_OBJECT_INTERFACE, "IsEqual", "POSObjectIsEqualProc");
  // Two separate objects of the same shape: a handle compared with itself could be answered
  // without descending at all.
  const qevhost::ContainerRef a = Nested(arrays, Levels(pastTheLimit));
  const qevhost::ContainerRef b = Nested(arrays, Levels(pastTheLimit));
  return Outcome(isEqual(a.get(), b.get()) == 1);
}

std::string IsEqualArrays(bool pastTheLimit) {
  return IsEqual(true, pastTheLimit);
}
std::string IsEqualDicts(bool pastTheLimit) {
  return IsEqual(false, pastTheLimit);
}

qevhost::ContainerRef NewStreamer() {
  // The lookup answers a procedure, and the trailing parentheses call it; the reference then owns
  // the new streamer.
  return qevhost::ContainerRef(Find<POSStreamerNewPOSStreamerProc>(
      POS_STREAMER_INTERFACE, "NewPOSStreamer",
      "POSStreamerNewPOSStreamerProc")());
}

std::string Serialize(bool arrays, bool pastTheLimit) {
  const auto serialize = Find<POSStreamerSerializeProc>(
      POS_STREAMER_INTERFACE, "Serialize", "POSStreamerSerializeProc");
  const qevhost::ContainerRef streamer = NewStreamer();
  const qevhost::ContainerRef object = Nested(arrays, Levels(pastTheLimit));
  // Only receives the output; the walk judges the answer of the call and does not read the text
  // back.
  const qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  return Outcome(
      serialize(streamer.get(), stream.get(), object.get(), nullptr) == 1);
}

std::string SerializeArrays(bool pastTheLimit) {
  return Serialize(true, pastTheLimit);
}
std::string SerializeDicts(bool pastTheLimit) {
  return Serialize(false, pastTheLimit);
}

std::string Deserialize(const std::string& body) {
  const auto deserialize = Find<POSStreamerDeserializeProc>(
      POS_STREAMER_INTERFACE, "Deserialize", "POSStreamerDeserializeProc");
  const qevhost::ContainerRef streamer = NewStreamer();
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  stream.Write(kTypeAHeader + body);
  // Back to the start, so that reading begins at the header and not where the write ended.
  stream.Seek(0);
  const qevhost::ContainerRef object(deserialize(streamer.get(), stream.get()));
  return Outcome(static_cast<bool>(object));
}

std::string DeserializeArrays(bool pastTheLimit) {
  return Deserialize(
      NestedText(Levels(pastTheLimit), {"[", "["}, {"]", "]"}, "#1 "));
}

std::string DeserializeDicts(bool pastTheLimit) {
  return Deserialize(NestedText(Levels(pastTheLimit), {"<\"k\" ", "<\"k\" "},
                                {">", ">"}, "\"v\""));
}

// Binary data lies one level below the deepest array; past the limit its
// type name opens binary data again and again.
std::string DeserializeBinData(bool pastTheLimit) {
  // 1002 openers and nothing to close them: the text is never complete, so the expected depth
  // report has to come before the parser needs the rest.
  if (pastTheLimit) return Deserialize(std::string(kLimit + 2, '{'));
  return Deserialize(
      NestedText(kLimit, {"[", "["}, {"]", "]"}, "{\"t\" #1 10}"));
}

// Ignores its arguments and accepts. Validate registers it only so that the validator has a
// callback at all; the definition names used here do not match it.
int32_t QEV_CALL Accept(QEVContainer, QEVAtom, QEVSharedBuff, void*) {
  return 1;
}

// With `withCallback`, a callback is registered for a type name that the
// schema does not use: the validation then holds every nested value.
std::string Validate(const std::string& schemaText, const char* typeName,
                     const qevhost::ContainerRef& value,
                     bool withCallback = false) {
  const auto create = Find<POSObjectCreateFromTextProc>(
      POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
  const auto newValidator = Find<POSStructValidatorNewStructValidatorProc>(
      POS_STRUCT_VALIDATOR_INTERFACE, "NewPOSStructValidator",
      "POSStructValidatorNewStructValidatorProc");
  const auto validate = Find<POSValidatorValidateProc>(
      POS_VALIDATOR_INTERFACE, "Validate", "POSValidatorValidateProc");
  // The validator is declared after the schema it is built from, so it is also released first. No
  // position is asked for, as the schema texts are meant to parse.
  const qevhost::ContainerRef schema(create(schemaText.c_str(), nullptr));
  const qevhost::ContainerRef validator(newValidator(schema.get()));
  if (withCallback) {
    const auto registerCallback = Find<POSStructValidatorRegisterCallbackProc>(
        POS_STRUCT_VALIDATOR_INTERFACE, "RegisterCallbackProc",
        "POSStructValidatorRegisterCallbackProc");
    const qevhost::Atom unused("Unused");
    registerCallback(validator.get(), unused.get(), Accept, nullptr);
  }
  const qevhost::Atom name(typeName);
  return Outcome(
      validate(validator.get(), value.get(), name.get(), nullptr) == 1);
}

// The validation of the top level is at depth 0: a value one level deeper
// than the other walks' inputs is still at the limit.
std::string ValidateArrays(bool pastTheLimit) {
  // T names itself as member type, so one definition covers every level. At the limit there are
  // 1001 arrays at depths 0 to 1000, and the empty innermost one ends the descent.
  return Validate("< T < category array membertype T > >", "T",
                  NestedArrays(Levels(pastTheLimit) + 1));
}

std::string ValidateDicts(bool pastTheLimit) {
  // The key has to be optional: the innermost dictionary is empty and would not match a T that
  // required k.
  return Validate("< T < category dict optional < k T > > >", "T",
                  NestedDicts(Levels(pastTheLimit) + 1));
}

std::string ValidateArraysWithCallbacks(bool pastTheLimit) {
  return Validate("< T < category array membertype T > >", "T",
                  NestedArrays(Levels(pastTheLimit) + 1), true);
}

std::string ValidateDictsWithCallbacks(bool pastTheLimit) {
  return Validate("< T < category dict optional < k T > > >", "T",
                  NestedDicts(Levels(pastTheLimit) + 1), true);
}

// A chain of definitions T0, T1, ... of `category`, each naming the next in
// its set, ending in int; the number 1 is checked against T0.
std::string ValidateChain(const char* category, bool pastTheLimit) {
  const int links = Levels(pastTheLimit);
  // For 2 links of union the text is "< T0 < category union set [T1] > T1 < category union set
  // [T2] > T2 < category int > >". The nesting lies in the definitions alone, while the value
  // stays a plain number.
  std::string schema = "<";
  for (int i = 0; i < links; ++i) {
    schema += " T" + std::to_string(i) + " < category " + category +
              " set [T" + std::to_string(i + 1) + "] >";
  }
  schema += " T" + std::to_string(links) + " < category int > >";
  const auto create = Find<POSObjectCreateFromTextProc>(
      POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
  const qevhost::ContainerRef one(create("1", nullptr));
  return Validate(schema, "T0", one);
}

std::string ValidateUnions(bool pastTheLimit) {
  return ValidateChain("union", pastTheLimit);
}
std::string ValidateIntersections(bool pastTheLimit) {
  return ValidateChain("intersection", pastTheLimit);
}

// DeepGet walks a path without recursing and has no limit; past the limit
// it reaches the innermost dictionary all the same.
std::string DeepGet(bool pastTheLimit) {
  const auto deepGet = Find<POSDictDeepGetProc>(POS_DICT_INTERFACE, "DeepGet",
                                                "POSDictDeepGetProc");
  const int levels = Levels(pastTheLimit);
  const qevhost::ContainerRef dict = NestedDicts(levels);
  std::string path = "k";
  // One key fewer than there are dictionaries, as the walk starts inside the outermost: 3 levels
  // give "k.k", and 1000 levels give 999 keys. One more key would look for an entry in the empty
  // innermost dictionary.
  for (int i = 2; i < levels; ++i) path += ".k";
  const qevhost::Atom atom(path);
  // Kept as a plain handle and not released here, unlike the created objects; `dict` stays in
  // scope until the answer is made.
  const QEVContainer reached = deepGet(dict.get(), atom.get());
  return Outcome(reached != nullptr);
}

}  // namespace

// Uses the name both as text and as the function, so a row in the header without a walk of that
// exact name here does not compile.
#define QEV_DEEP_WALK_ROW(Name, pastTheLimit, stack) \
  {#Name, Name, pastTheLimit, stack},
// External despite the const, because the header declares it extern first.
const DeepWalk kDeepWalks[] = {QEV_DEEP_WALKS(QEV_DEEP_WALK_ROW)};
#undef QEV_DEEP_WALK_ROW
// Computed here because the header declares the array without a size, so its users cannot apply
// sizeof.
const int kDeepWalkCount = sizeof kDeepWalks / sizeof kDeepWalks[0];
