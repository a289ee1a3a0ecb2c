/*
 * Turns objects into delimited text and back, with one table row per kind supplying the
 * delimiters, the kind test, the writer and the reader. Writing picks a row from the object
 * itself, while reading picks it from the opening character alone. The chosen function receives
 * the streamer itself, so it can call back in for nested objects. Both directions share depth_,
 * which is cleared at each top-level call.
 */
#include "streamer/version10.h"

#include <utility>

#include "handles/cpos_handles.h"
#include "runtime/errors.h"
#include "streamer/type_a_kinds.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {
namespace {

using NPOSObjectImpl::ObjectKind;

struct KindRow {
  ObjectKind kind;
  const StreamingParams* params;
  bool (*is_kind)(const CPOSObject& object);
  TypeAStreamer::Writer writer;
  TypeAStreamer::Reader reader;
};

// In the order in which kinds are tested when writing and reading.
const KindRow kKinds[] = {
    {ObjectKind::kNumber, &kNumberParams, CPOSNumber::IsKindOf, WriteNumber,
     ReadNumber},
    {ObjectKind::kString, &kStringParams, CPOSString::IsKindOf, WriteString,
     ReadString},
    {ObjectKind::kUnicodeString, &kUnicodeStringParams,
     CPOSUnicodeString::IsKindOf, WriteUnicodeString, ReadUnicodeString},
    {ObjectKind::kBinData, &kBinDataParams, CPOSBinData::IsKindOf, WriteBinData,
     ReadBinData},
    {ObjectKind::kRawPointer, &kRawPointerParams, CPOSRawPointer::IsKindOf,
     WriteRawPointer, ReadRawPointer},
    {ObjectKind::kArray, &kArrayParams, CPOSArray::IsKindOf, WriteArray,
     ReadArray},
    {ObjectKind::kDict, &kDictParams, CPOSDict::IsKindOf, WriteDict, ReadDict},
};

}  // namespace

void Version10::Serialize(const QEV_T_MT::CQEVPositionableStream& stream,
                          const CPOSObject& object) {
  // A call that ended in an exception may have left a count behind, so each run starts from zero.
  depth_ = 0;
  OCharStream out(stream);
  // The writer receives an rvalue it may move from, so a copy is passed to leave the caller's
  // const object alone.
  WriteObject(out, CPOSObject(object));
  out.Flush();
}

void Version10::Deserialize(CPOSObject* result,
                            const QEV_T_MT::CQEVPositionableStream& stream) {
  depth_ = 0;
  ICharStream in(stream);
  ReadObject(result, in);
  in.Close();
}

void Version10::WriteObject(OCharStream& out, CPOSObject&& object) {
  Writer writer = nullptr;
  const StreamingParams* params = GetWriteParams(object, &writer);
  // Checked before the opening character goes out, so an object of no known kind adds nothing of
  // its own to the output.
  if (params == nullptr || writer == nullptr) {
    throw QEV_T_MT::POSException("Cannot determine writing params");
  }
  out.putRawChar(params->opening);
  {
    // The inner braces end this scope before the closing character is put, so both delimiters are
    // written outside the object's own context.
    ContextScope context(out, *params);
    writer(*this, out, std::move(object));
  }
  out.putRawChar(params->closing);
}

void Version10::ReadObject(CPOSObject* result, ICharStream& in) {
  char c;
  // Input with nothing but space is no error: the result becomes a default-constructed object.
  if (!in.GetNonSpace(&c)) {
    *result = CPOSObject();
    return;
  }
  ReadOpenedObject(c, result, in);
}

// Entry for a caller that has already consumed the opening character, as ReadObject has.
void Version10::ReadOpenedObject(char opening, CPOSObject* result,
                                 ICharStream& in) {
  Reader reader = nullptr;
  const StreamingParams* params = GetReadParams(opening, &reader);
  if (params == nullptr || reader == nullptr) {
    throw QEV_T_MT::POSException("Cannot determine streaming params");
  }
  ContextScope context(in, *params);
  reader(*this, in, result);
}

const StreamingParams* Version10::GetReadParams(char opening, Reader* reader) {
  for (const KindRow& row : kKinds) {
    // The first match wins, so a new kind needs an opening character no earlier row uses.
    if (row.params->opening == opening) {
      *reader = row.reader;
      return row.params;
    }
  }
  return nullptr;
}

// While the kind tests are the module's own, each answers for the module's
// own object from its kind alone: the row of that kind is the one the tests
// asked in order would find. Otherwise they are asked in order, as for any
// other object.
const StreamingParams* Version10::GetWriteParams(const CPOSObject& object,
                                                 Writer* writer) {
  if (const NPOSObjectImpl::OwnObject* own =
          DirectObjectOf(object.Container())) {
    // If no row has this kind, control falls through to the ordered tests below.
    for (const KindRow& row : kKinds) {
      if (row.kind != own->kind()) continue;
      *writer = row.writer;
      return row.params;
    }
  }
  for (const KindRow& row : kKinds) {
    if (row.is_kind(object)) {
      *writer = row.writer;
      return row.params;
    }
  }
  return nullptr;
}

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl
