// Writers of the TypeA format: the content of each kind between its
// delimiters. Containers put each member on a new line indented by tabs.
//
// The writer of a kind runs only after that kind's test answered true (or,
// for the module's own object read directly, would have answered it). The
// module's own objects are read directly while the streamer's choice says
// so (TypeAStreamer::DirectObjectOf), as their handles would read them;
// any other object, and every object while a reading row of the route is
// replaced, goes through its handle.
//
// Formatted texts (numbers, hexadecimal digits, pointers) and layout (line
// feeds, tabs) are appended raw: their bytes are printable or layout and in
// no escape table of the contexts they are written in, so escaping them
// would leave them as they are. So are opening delimiters and the spaces
// after keys and type names (checked where the contexts are defined).
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "handles/cpos_handles.h"
#include "handles/object_views.h"
#include "handles/route.h"
#include "runtime/errors.h"
#include "streamer/type_a_kinds.h"
#include "text/hex_text.h"
#include "text/number_text.h"

namespace NPOSStreamerImpl {

using qev_text::FormatHexByteAt;
using qev_text::FormatNumber;
using qev_text::FormatRawPointer;
using qev_text::FormatUnicodeUnitAt;
using qev_text::kNumberTextCapacity;
using qev_text::kPointerTextCapacity;

namespace NTypeAImpl {
namespace {

constexpr uint32_t kBinDataBytesPerLine = 40;

// A line feed and one tab for each level of the streamer's depth, in the
// context of an array, a dictionary or binary data.
void PutNewLine(const TypeAStreamer& streamer, OCharStream& out) {
  static constexpr char kTabs[] =
      "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int kTabRun = static_cast<int>(sizeof(kTabs) - 1);
  out.putRawChar('\n');
  for (int left = streamer.depth(); left > 0; left -= kTabRun) {
    out.PutRaw(kTabs, static_cast<size_t>(left < kTabRun ? left : kTabRun));
  }
}

// The number text of `value` (its content, in the number context).
void PutNumberText(OCharStream& out, double value) {
  // No text of the format reads back as an infinity or NaN.
  if (!std::isfinite(value)) {
    throw QEV_T_MT::POSException("cannot stream an infinite or NaN number");
  }
  char text[kNumberTextCapacity];
  out.PutRaw(text, FormatNumber(value, text));
}

}  // namespace

void WriteStringObject(OCharStream& out, const char* text) {
  out.putRawChar(kStringParams.opening);
  {
    ContextScope context(out, kStringParams);
    out.PutEscapedText(text);
  }
  out.putRawChar(kStringParams.closing);
}

void WriteNumberObject(OCharStream& out, double value) {
  out.putRawChar(kNumberParams.opening);
  {
    ContextScope context(out, kNumberParams);
    PutNumberText(out, value);
  }
  out.putRawChar(kNumberParams.closing);
}

void WriteNumber(TypeAStreamer& streamer, OCharStream& out,
                 CPOSObject&& object) {
  const auto* own = streamer.DirectObjectOf(object.Container());
  PutNumberText(out, own != nullptr ? NPOSObjectImpl::OwnNumberValue(*own)
                                    : CPOSNumber(std::move(object)).Get());
}

void WriteString(TypeAStreamer& streamer, OCharStream& out,
                 CPOSObject&& object) {
  const auto* own = streamer.DirectObjectOf(object.Container());
  out.PutEscapedText(own != nullptr ? NPOSObjectImpl::OwnStringText(*own)
                                    : CPOSString(std::move(object)).Get());
}

void WriteUnicodeString(TypeAStreamer&, OCharStream& out, CPOSObject&& object) {
  const CPOSUnicodeString text(std::move(object));
  // The digits of up to 64 units at a time.
  constexpr size_t kUnitsPerRun = 64;
  char digits[4 * kUnitsPerRun];
  const uint16_t* unit = text.Get();
  while (*unit != 0) {
    size_t length = 0;
    for (; length < sizeof(digits) && *unit != 0; length += 4, ++unit) {
      FormatUnicodeUnitAt(*unit, digits + length);
    }
    out.PutRaw(digits, length);
  }
}

// The type name and the byte count are written as a string and a number
// object would be.
void WriteBinData(TypeAStreamer& streamer, OCharStream& out,
                  CPOSObject&& object) {
  const CPOSBinData data(std::move(object));
  uint32_t size = data.GetSize();
  const uint8_t* bytes = static_cast<const uint8_t*>(data.GetBinData());
  WriteStringObject(out, data.GetTypeName());
  out.putRawChar(' ');
  WriteNumberObject(out, static_cast<double>(size));
  out.putRawChar(' ');
  {
    DepthScope indent(streamer, DepthScope::kIndent);
    for (uint32_t line = 0; line < size; line += kBinDataBytesPerLine) {
      PutNewLine(streamer, out);
      uint32_t end = size - line < kBinDataBytesPerLine
                         ? size
                         : line + kBinDataBytesPerLine;
      char digits[2 * kBinDataBytesPerLine];
      size_t length = 0;
      for (uint32_t i = line; i < end; ++i, length += 2) {
        FormatHexByteAt(bytes[i], digits + length);
      }
      out.PutRaw(digits, length);
    }
  }
  PutNewLine(streamer, out);
}

void WriteRawPointer(TypeAStreamer&, OCharStream& out, CPOSObject&& object) {
  char text[kPointerTextCapacity];
  uintptr_t value = reinterpret_cast<uintptr_t>(
      CPOSRawPointer(std::move(object)).GetRawPointer());
  out.PutRaw(text, FormatRawPointer(value, text));
}

namespace {

using NPOSObjectImpl::ObjectKind;
using NPOSObjectImpl::OwnObject;

// Writes `member` (a non-null array slot or dictionary value, which its
// container holds while this runs) as WriteObject writes it. The module's
// own number read directly is written without a reference: its value is
// read before anything can run that might remove it, and nothing reads it
// afterwards. Any other member is held by a handle while it is written.
// The own number's branch is out of line: its text buffer stays out of the
// recursive frames of the containers.
[[gnu::noinline]] void WriteOwnNumberMember(OCharStream& out,
                                            QEVContainer member,
                                            const OwnObject& number) {
  CPOSObject::CheckMethodsOf(member);  // as holding it in a handle would
  WriteNumberObject(out, NPOSObjectImpl::OwnNumberValue(number));
}

[[gnu::always_inline]] inline void WriteMember(TypeAStreamer& streamer,
                                               OCharStream& out,
                                               QEVContainer member) {
  const OwnObject* own = streamer.DirectObjectOf(member);
  if (own != nullptr && own->kind() == ObjectKind::kNumber) {
    WriteOwnNumberMember(out, member, *own);
    return;
  }
  streamer.WriteObject(out, CPOSObject(member));
}

// The count is taken once; an element that is gone by the time it is
// written (a stream's client removed it) fails as CPOSArray::GetAt does.
template <class View>
void WriteElements(TypeAStreamer& streamer, OCharStream& out,
                   const View& array) {
  {
    DepthScope nesting(streamer, DepthScope::kContainer);
    const uint32_t count = array.Count();
    for (uint32_t i = 0; i < count; ++i) {
      PutNewLine(streamer, out);
      const QEVContainer element = array.ElementAt(i);
      if (element == nullptr) {
        throw QEV_T_MT::POSException("CPOSArray::GetAt subscript failed");
      }
      WriteMember(streamer, out, element);
    }
  }
  PutNewLine(streamer, out);
}

// A key is written as a string object of its text would be. The entries
// are walked in key order as an iterator walks them, and each value is
// looked up by its key after the key is written, as CPOSDict::Get does: a
// value whose entry a stream's client removed meanwhile fails the call as
// that lookup does, a value replaced meanwhile is written as it is then.
template <class View>
void WriteEntries(TypeAStreamer& streamer, OCharStream& out, const View& dict) {
  {
    DepthScope nesting(streamer, DepthScope::kContainer);
    for (typename View::Walk entry(dict); !entry.IsDone(); entry.Next()) {
      const char* key = entry.Key();
      PutNewLine(streamer, out);
      WriteStringObject(out, key);
      out.putRawChar(' ');
      const QEVContainer value = dict.Find(key);
      if (value == nullptr)
        throw QEV_T_MT::POSException("CPOSDict::Get failed");
      WriteMember(streamer, out, value);
    }
  }
  PutNewLine(streamer, out);
}

// The way of reading a container (directly or through its handle) is
// chosen once for it; each member is written as WriteObject chooses.
[[gnu::noinline]] void WriteArrayThroughHandle(TypeAStreamer& streamer,
                                               OCharStream& out,
                                               CPOSObject&& object) {
  WriteElements(streamer, out,
                NPOSObjectImpl::HandleArrayView(CPOSArray(std::move(object))));
}

[[gnu::noinline]] void WriteDictThroughHandle(TypeAStreamer& streamer,
                                              OCharStream& out,
                                              CPOSObject&& object) {
  WriteEntries(streamer, out,
               NPOSObjectImpl::HandleDictView(CPOSDict(std::move(object))));
}

}  // namespace

void WriteArray(TypeAStreamer& streamer, OCharStream& out,
                CPOSObject&& object) {
  const OwnObject* own = streamer.DirectObjectOf(object.Container());
  if (own == nullptr)
    return WriteArrayThroughHandle(streamer, out, std::move(object));
  WriteElements(streamer, out, NPOSObjectImpl::OwnArrayView(*own));
}

void WriteDict(TypeAStreamer& streamer, OCharStream& out, CPOSObject&& object) {
  const OwnObject* own = streamer.DirectObjectOf(object.Container());
  if (own == nullptr)
    return WriteDictThroughHandle(streamer, out, std::move(object));
  WriteEntries(streamer, out, NPOSObjectImpl::OwnDictView(*own));
}

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl
