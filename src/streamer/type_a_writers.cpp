// Writers of the TypeA format: the content of each kind between its
// delimiters. Containers put each member on a new line indented by tabs.
#include <cmath>
#include <cstdint>

#include "pos/cpos_handles.h"
#include "runtime/errors.h"
#include "streamer/hex_text.h"
#include "streamer/number_text.h"
#include "streamer/type_a_kinds.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {
namespace {

constexpr uint32_t kBinDataBytesPerLine = 40;

void PutText(OCharStream& out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) out.putChar(text[i]);
}

// A line feed and one tab for each level of the streamer's depth.
void PutNewLine(const TypeAStreamer& streamer, OCharStream& out) {
  out.putChar('\n');
  for (int i = 0; i < streamer.depth(); ++i) out.putChar('\t');
}

}  // namespace

void WriteNumber(TypeAStreamer&, OCharStream& out, const CPOSObject& object) {
  double value = CPOSNumber(object).Get();
  // No text of the format reads back as an infinity or NaN.
  if (!std::isfinite(value)) {
    throw QEV_T_MT::POSException("cannot stream an infinite or NaN number");
  }
  char text[kNumberTextCapacity];
  PutText(out, text, FormatNumber(value, text));
}

void WriteString(TypeAStreamer&, OCharStream& out, const CPOSObject& object) {
  for (const char* c = CPOSString(object).Get(); *c != '\0'; ++c) {
    out.putChar(*c);
  }
}

void WriteUnicodeString(TypeAStreamer&, OCharStream& out,
                        const CPOSObject& object) {
  for (const uint16_t* unit = CPOSUnicodeString(object).Get(); *unit != 0;
       ++unit) {
    char text[4];
    FormatUnicodeUnit(*unit, text);
    PutText(out, text, sizeof(text));
  }
}

void WriteBinData(TypeAStreamer& streamer, OCharStream& out,
                  const CPOSObject& object) {
  CPOSBinData data(object);
  uint32_t size = data.GetSize();
  const uint8_t* bytes = static_cast<const uint8_t*>(data.GetBinData());
  streamer.WriteObject(out, CPOSString(data.GetTypeName()));
  out.putChar(' ');
  streamer.WriteObject(out, CPOSNumber(static_cast<double>(size)));
  out.putChar(' ');
  {
    DepthScope indent(streamer, DepthScope::kIndent);
    for (uint32_t i = 0; i < size; ++i) {
      if (i % kBinDataBytesPerLine == 0) PutNewLine(streamer, out);
      char text[2];
      FormatHexByte(bytes[i], text);
      PutText(out, text, sizeof(text));
    }
  }
  PutNewLine(streamer, out);
}

void WriteRawPointer(TypeAStreamer&, OCharStream& out,
                     const CPOSObject& object) {
  char text[kPointerTextCapacity];
  uintptr_t value =
      reinterpret_cast<uintptr_t>(CPOSRawPointer(object).GetRawPointer());
  PutText(out, text, FormatRawPointer(value, text));
}

void WriteArray(TypeAStreamer& streamer, OCharStream& out,
                const CPOSObject& object) {
  CPOSArray array(object);
  {
    DepthScope nesting(streamer, DepthScope::kContainer);
    uint32_t count = array.Count();
    for (uint32_t i = 0; i < count; ++i) {
      PutNewLine(streamer, out);
      streamer.WriteObject(out, array.GetAt(i));
    }
  }
  PutNewLine(streamer, out);
}

void WriteDict(TypeAStreamer& streamer, OCharStream& out,
               const CPOSObject& object) {
  CPOSDict dict(object);
  {
    DepthScope nesting(streamer, DepthScope::kContainer);
    CPOSDictIterator entry(dict);
    for (entry.Begin(); !entry.IsDone(); entry.Next()) {
      const char* key = entry.CurKey();
      PutNewLine(streamer, out);
      streamer.WriteObject(out, CPOSString(key));
      out.putChar(' ');
      streamer.WriteObject(out, dict.Get(key));
    }
  }
  PutNewLine(streamer, out);
}

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl
