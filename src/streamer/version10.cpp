#include "streamer/version10.h"

#include <utility>

#include "pos/cpos_handles.h"
#include "runtime/errors.h"
#include "streamer/type_a_kinds.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {
namespace {

struct KindRow {
  const StreamingParams* params;
  bool (*is_kind)(const CPOSObject& object);
  TypeAStreamer::Writer writer;
  TypeAStreamer::Reader reader;
};

// In the order in which kinds are tested when writing and reading.
const KindRow kKinds[] = {
    {&kNumberParams, CPOSNumber::IsKindOf, WriteNumber, ReadNumber},
    {&kStringParams, CPOSString::IsKindOf, WriteString, ReadString},
    {&kUnicodeStringParams, CPOSUnicodeString::IsKindOf, WriteUnicodeString,
     ReadUnicodeString},
    {&kBinDataParams, CPOSBinData::IsKindOf, WriteBinData, ReadBinData},
    {&kRawPointerParams, CPOSRawPointer::IsKindOf, WriteRawPointer,
     ReadRawPointer},
    {&kArrayParams, CPOSArray::IsKindOf, WriteArray, ReadArray},
    {&kDictParams, CPOSDict::IsKindOf, WriteDict, ReadDict},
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
  out.putChar(params->opening);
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

const StreamingParams* Version10::GetWriteParams(const CPOSObject& object,
                                                 Writer* writer) {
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
