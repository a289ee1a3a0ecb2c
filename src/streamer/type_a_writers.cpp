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

// A line feed and one tab for each level of the streamer's depth, as
// content bytes of the current context.
void PutNewLine(const TypeAStreamer& streamer, OCharStream& out) {
  static constexpr char kTabs[] =
      "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int kTabRun = static_cast<int>(sizeof(kTabs) - 1);
  out.putChar('\n');
  for (int left = streamer.depth(); left > 0; left -= kTabRun) {
    out.PutEscaped(kTabs, static_cast<size_t>(left < kTabRun ? left : kTabRun));
  }
}

}  // namespace

void WriteNumber(TypeAStreamer&, OCharStream& out, const CPOSObject& object) {
  double value = CPOSNumber(object).Get();
  // No text of the format reads back as an infinity or NaN.
  if (!std::isfinite(value)) {
    throw QEV_T_MT::POSException("cannot stream an infinite or NaN number");
  }
  char text[kNumberTextCapacity];
  out.PutEscaped(text, FormatNumber(value, text));
}

void WriteString(TypeAStreamer&, OCharStream& out, const CPOSObject& object) {
  out.PutEscapedText(CPOSString(object).Get());
}

void WriteUnicodeString(TypeAStreamer&, OCharStream& out,
                        const CPOSObject& object) {
  // The digits of up to 64 units at a time.
  constexpr size_t kUnitsPerRun = 64;
  char text[4 * kUnitsPerRun];
  const uint16_t* unit = CPOSUnicodeString(object).Get();
  while (*unit != 0) {
    size_t length = 0;
    for (; length < sizeof(text) && *unit != 0; length += 4, ++unit) {
      FormatUnicodeUnitAt(*unit, text + length);
    }
    out.PutEscaped(text, length);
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
    for (uint32_t line = 0; line < size; line += kBinDataBytesPerLine) {
      PutNewLine(streamer, out);
      uint32_t end = size - line < kBinDataBytesPerLine
                         ? size
                         : line + kBinDataBytesPerLine;
      char text[2 * kBinDataBytesPerLine];
      size_t length = 0;
      for (uint32_t i = line; i < end; ++i, length += 2) {
        FormatHexByteAt(bytes[i], text + length);
      }
      out.PutEscaped(text, length);
    }
  }
  PutNewLine(streamer, out);
}

void WriteRawPointer(TypeAStreamer&, OCharStream& out,
                     const CPOSObject& object) {
  char text[kPointerTextCapacity];
  uintptr_t value =
      reinterpret_cast<uintptr_t>(CPOSRawPointer(object).GetRawPointer());
  out.PutEscaped(text, FormatRawPointer(value, text));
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
