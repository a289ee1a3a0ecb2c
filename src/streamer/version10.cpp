#include "streamer/version10.h"

#include <utility>

#include "handles/cpos_handles.h"
#include "runtime/errors.h"
#include "streamer/own_object.h"
#include "streamer/type_a_kinds.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {
namespace {

using NPOSObjectImpl::ObjectKind;

struct KindRow {
  ObjectKind kind;
  const StreamingParams* params;
  bool (*is_kind)(const CPOSObject& object);
  // Whether is_kind asks the module's own kind test now, which answers true
  // for the module's own objects of `kind`; null where not known.
  bool (*kind_test_is_own)();
  TypeAStreamer::Writer writer;
  TypeAStreamer::Reader reader;
};

// In the order in which kinds are tested when writing and reading.
const KindRow kKinds[] = {
    {ObjectKind::kNumber, &kNumberParams, CPOSNumber::IsKindOf,
     CPOSNumber::KindTestIsOwn, WriteNumber, ReadNumber},
    {ObjectKind::kString, &kStringParams, CPOSString::IsKindOf,
     CPOSString::KindTestIsOwn, WriteString, ReadString},
    {ObjectKind::kUnicodeString, &kUnicodeStringParams,
     CPOSUnicodeString::IsKindOf, nullptr, WriteUnicodeString,
     ReadUnicodeString},
    {ObjectKind::kBinData, &kBinDataParams, CPOSBinData::IsKindOf, nullptr,
     WriteBinData, ReadBinData},
    {ObjectKind::kRawPointer, &kRawPointerParams, CPOSRawPointer::IsKindOf,
     nullptr, WriteRawPointer, ReadRawPointer},
    {ObjectKind::kArray, &kArrayParams, CPOSArray::IsKindOf,
     CPOSArray::KindTestIsOwn, WriteArray, ReadArray},
    {ObjectKind::kDict, &kDictParams, CPOSDict::IsKindOf,
     CPOSDict::KindTestIsOwn, WriteDict, ReadDict},
};

}  // namespace

void Version10::Serialize(const QEV_T_MT::CQEVPositionableStream& stream,
                          const CPOSObject& object) {
  depth_ = 0;
  OCharStream out(stream);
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
  if (params == nullptr || writer == nullptr) {
    throw QEV_T_MT::POSException("Cannot determine writing params");
  }
  out.putRawChar(params->opening);
  {
    ContextScope context(out, *params);
    writer(*this, out, std::move(object));
  }
  out.putRawChar(params->closing);
}

void Version10::ReadObject(CPOSObject* result, ICharStream& in) {
  char c;
  if (!in.GetNonSpace(&c)) {
    *result = CPOSObject();
    return;
  }
  ReadOpenedObject(c, result, in);
}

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
    if (row.params->opening == opening) {
      *reader = row.reader;
      return row.params;
    }
  }
  return nullptr;
}

// The module's own object tells its kind, whose test is then the one to ask
// first: every other kind's test answers false for it. While that test is
// the module's own, its answer (true) is known without asking. When it
// answers false, all are asked in order, as for any other object.
const StreamingParams* Version10::GetWriteParams(const CPOSObject& object,
                                                 Writer* writer) {
  if (const NPOSObjectImpl::BaseObject* own = OwnObjectOf(object)) {
    for (const KindRow& row : kKinds) {
      if (row.kind != own->kind()) continue;
      if ((row.kind_test_is_own != nullptr && row.kind_test_is_own()) ||
          row.is_kind(object)) {
        *writer = row.writer;
        return row.params;
      }
      break;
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
