#include "streamer/version10.h"

#include "pos/cpos_handles.h"
#include "runtime/errors.h"
#include "streamer/type_a_kinds.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {
namespace {

template <class Handle>
bool IsOfKind(const CPOSObject& object) {
  constexpr bool kQuiet = true;
  return !Handle(object, kQuiet).IsEmpty();
}

struct KindRow {
  const StreamingParams* params;
  bool (*is_kind)(const CPOSObject& object);
  TypeAStreamer::Writer writer;
  TypeAStreamer::Reader reader;
};

// In the order in which kinds are tested when writing and reading.
const KindRow kKinds[] = {
    {&kNumberParams, IsOfKind<CPOSNumber>, WriteNumber, ReadNumber},
    {&kStringParams, IsOfKind<CPOSString>, WriteString, ReadString},
    {&kUnicodeStringParams, IsOfKind<CPOSUnicodeString>, WriteUnicodeString,
     ReadUnicodeString},
    {&kBinDataParams, IsOfKind<CPOSBinData>, WriteBinData, ReadBinData},
    {&kRawPointerParams, IsOfKind<CPOSRawPointer>, WriteRawPointer,
     ReadRawPointer},
    {&kArrayParams, IsOfKind<CPOSArray>, WriteArray, ReadArray},
    {&kDictParams, IsOfKind<CPOSDict>, WriteDict, ReadDict},
};

}  // namespace

void Version10::Serialize(const QEV_T_MT::CQEVPositionableStream& stream,
                          const CPOSObject& object) {
  depth_ = 0;
  OCharStream out(stream);
  WriteObject(out, object);
  out.Flush();
}

void Version10::Deserialize(CPOSObject* result,
                            const QEV_T_MT::CQEVPositionableStream& stream) {
  depth_ = 0;
  ICharStream in(stream);
  ReadObject(result, in);
  in.Close();
}

void Version10::WriteObject(OCharStream& out, const CPOSObject& object) {
  Writer writer = nullptr;
  const StreamingParams* params = GetWriteParams(object, &writer);
  if (params == nullptr || writer == nullptr) {
    throw QEV_T_MT::POSException("Cannot determine writing params");
  }
  out.putChar(params->opening);
  {
    ContextScope context(out, *params);
    writer(*this, out, object);
  }
  out.putRawChar(params->closing);
}

void Version10::ReadObject(CPOSObject* result, ICharStream& in) {
  char c;
  if (!in.GetNonSpace(&c)) {
    *result = CPOSObject();
    return;
  }
  Reader reader = nullptr;
  const StreamingParams* params = GetReadParams(c, &reader);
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
