// Readers of the TypeA format. Each starts right after its kind's opening
// delimiter and ends having consumed the closing one. Layout between objects
// is free; content is checked strictly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "handles/cpos_handles.h"
#include "handles/object_views.h"
#include "runtime/errors.h"
#include "streamer/host_buffer.h"
#include "streamer/type_a_kinds.h"
#include "text/hex_text.h"
#include "text/number_text.h"
#include "text/text_chars.h"

namespace NPOSStreamerImpl {

using qev_text::HexDigitValue;
using qev_text::IsWhitespace;
using qev_text::ParseNumber;

namespace NTypeAImpl {
namespace {

// A number text holds at most this many characters.
constexpr size_t kMaxNumberText = 62;
constexpr uint32_t kInitialTextCapacity = 32;
// Binary data grows with the bytes actually present rather than trusting
// its byte count up front.
constexpr uint32_t kInitialBinDataCapacity = 4096;

// Reads one byte of binary data: two hexadecimal digits, with whitespace
// allowed anywhere around and between them.
uint8_t ReadHexByteSlowly(ICharStream& in) {
  int value = 0;
  for (int digits = 0; digits < 2;) {
    char c;
    if (!in.getChar(&c)) {
      throw QEV_T_MT::POSException("GetChars ran out of input");
    }
    if (IsWhitespace(c)) continue;
    int digit = HexDigitValue(c);
    if (digit < 0) {
      throw QEV_T_MT::POSException("malformed binary data byte");
    }
    value = value * 16 + digit;
    ++digits;
  }
  return static_cast<uint8_t>(value);
}

// ReadHexByteSlowly, taking two digits or whitespace straight from the
// buffer when they are there.
uint8_t ReadHexByte(ICharStream& in) {
  const uint8_t* const read_as = in.context().read_as;
  for (;;) {
    uint32_t available;
    const uint8_t* bytes = in.Peek(&available);
    if (read_as[bytes[0]] == kReadSpace) {
      in.Skip(1);
      continue;
    }
    if (available < 2) break;
    int high = HexDigitValue(static_cast<char>(bytes[0]));
    int low = HexDigitValue(static_cast<char>(bytes[1]));
    if (high < 0 || low < 0) break;
    in.Skip(2);
    return static_cast<uint8_t>(high * 16 + low);
  }
  return ReadHexByteSlowly(in);
}

// The byte count of binary data: a whole number that fits a 32-bit size.
uint32_t ToByteCount(double count) {
  if (!(count >= 0 && count <= UINT32_MAX) || std::trunc(count) != count) {
    throw QEV_T_MT::POSException("invalid binary data byte count");
  }
  return static_cast<uint32_t>(count);
}

// The value of a number text read after its opening delimiter, in the
// number context, up to and including its closing delimiter.
double ReadNumberValue(ICharStream& in) {
  char text[kMaxNumberText + 1];
  bool closed;
  size_t length = in.GetChars(text, sizeof(text), &closed);
  double value;
  if (length > kMaxNumberText || !ParseNumber(text, length, &value)) {
    throw QEV_T_MT::POSException("malformed number");
  }
  return value;
}

// The content of a string read after its opening quote, in the string
// context, up to and including its closing quote, and zero-terminated. A
// text of up to HeldText::kShortCapacity characters goes to `short_text`, a
// longer one to host memory in `*long_text`; answers where it is.
const char* ReadStringText(ICharStream& in, char* short_text,
                           std::optional<HostBuffer<char>>* long_text) {
  constexpr size_t kShortCapacity = HeldText::kShortCapacity;
  bool closed;
  size_t length = in.GetChars(short_text, kShortCapacity, &closed);
  if (closed) {
    short_text[length] = '\0';
    return short_text;
  }
  HostBuffer<char>& text = long_text->emplace(2 * kShortCapacity);
  for (size_t i = 0; i < length; ++i) text.Append(short_text[i]);
  for (;;) {
    uint32_t room;
    char* free = text.Room(&room);
    if (room == 0) {
      // Grows the buffer only for a character that is there.
      char c;
      if (!in.getChar(&c)) break;
      text.Append(c);
      continue;
    }
    text.Commit(static_cast<uint32_t>(in.GetChars(free, room, &closed)));
    if (closed) break;
  }
  text.Append('\0');
  // The text up to its first zero byte: an escaped zero byte ends it.
  return text.data();
}

// What comes next where ReadObject would read an object: the end of the
// enclosing context, a string, or another object opened by `*opening`. The
// opening character is consumed.
enum class Next { kEnd, kString, kOther };
Next ReadOpening(ICharStream& in, char* opening) {
  if (!in.GetNonSpace(opening)) return Next::kEnd;
  return *opening == kStringParams.opening ? Next::kString : Next::kOther;
}

// Reads what `next` and `opening` begin as a key or a type name: a string
// is taken as its text, without making a string object; anything else is
// read as ReadObject would read it and must be a string (the downcast
// failure is raised otherwise). The text is held in the held text of the
// streamer's current depth until it is cleared or read again.
[[gnu::noinline]] const char* ReadHeldText(TypeAStreamer& streamer,
                                           ICharStream& in, Next next,
                                           char opening) {
  HeldText& held = streamer.HeldTextOfDepth();
  held.Clear();
  if (next == Next::kString) {
    ContextScope context(in, kStringParams);
    return ReadStringText(in, held.short_text, &held.long_text);
  }
  CPOSObject object;
  if (next == Next::kOther) streamer.ReadOpenedObject(opening, &object, in);
  return held.object.emplace(std::move(object)).Get();
}

}  // namespace

void ReadNumber(TypeAStreamer&, ICharStream& in, CPOSObject* result) {
  *result = CPOSNumber(ReadNumberValue(in));
}

void ReadString(TypeAStreamer&, ICharStream& in, CPOSObject* result) {
  char short_text[HeldText::kShortCapacity + 1];
  std::optional<HostBuffer<char>> long_text;
  *result = CPOSString(ReadStringText(in, short_text, &long_text));
}
void ReadUnicodeString(TypeAStreamer&, ICharStream& in, CPOSObject* result) {
  HostBuffer<uint16_t> units(kInitialTextCapacity);
  for (;;) {
    // Four digits straight from the buffer when they are there.
    uint32_t available;
    const uint8_t* bytes = in.Peek(&available);
    if (available >= 4) {
      int unit = 0;
      int i = 0;
      for (; i < 4; ++i) {
        int value = HexDigitValue(static_cast<char>(bytes[i]));
        if (value < 0) break;
        unit = unit * 16 + value;
      }
      if (i == 4) {
        in.Skip(4);
        units.Append(static_cast<uint16_t>(unit));
        continue;
      }
    }
    char group[4];
    size_t length = 0;
    while (length < sizeof(group) && in.getChar(&group[length])) ++length;
    if (length == 0) break;
    if (length < sizeof(group)) {
      throw QEV_T_MT::POSException("malformed Unicode string");
    }
    int unit = 0;
    for (char digit : group) {
      int value = HexDigitValue(digit);
      if (value < 0) throw QEV_T_MT::POSException("malformed Unicode string");
      unit = unit * 16 + value;
    }
    units.Append(static_cast<uint16_t>(unit));
  }
  units.Append(0);
  *result = CPOSUnicodeString(units.data());
}

namespace {

// The rest of binary data once its type name and byte count are read: the
// bytes and the closing delimiter.
[[gnu::noinline]] void ReadBinDataBytes(ICharStream& in, const char* type_name,
                                        double count_value,
                                        CPOSObject* result) {
  uint32_t count = ToByteCount(count_value);
  HostBuffer<uint8_t> bytes(std::min(count, kInitialBinDataCapacity));
  for (uint32_t i = 0; i < count; ++i) bytes.Append(ReadHexByte(in));
  char c;
  while (in.getChar(&c)) {
    if (!IsWhitespace(c)) {
      throw QEV_T_MT::POSException("Unexpected chars after binary data");
    }
  }
  *result = CPOSBinData(type_name, bytes.data(), count);
}

// A number read after its opening delimiter, without making an object.
[[gnu::noinline]] double ReadNumberInContext(ICharStream& in) {
  ContextScope context(in, kNumberParams);
  return ReadNumberValue(in);
}

// The byte count of binary data, read as any object would be; when it is
// a number, without making an object.
[[gnu::noinline]] double ReadBinDataCount(TypeAStreamer& streamer,
                                          ICharStream& in) {
  char opening;
  if (!in.GetNonSpace(&opening)) {
    return CPOSNumber(CPOSObject()).Get();  // raises the downcast
  }
  if (opening == kNumberParams.opening) return ReadNumberInContext(in);
  CPOSObject object;
  streamer.ReadOpenedObject(opening, &object, in);
  return CPOSNumber(std::move(object)).Get();
}

}  // namespace

void ReadBinData(TypeAStreamer& streamer, ICharStream& in, CPOSObject* result) {
  DepthScope nesting(streamer, DepthScope::kBinDataRead);
  // The type name and the count are read as any objects would be.
  char opening;
  const Next next = ReadOpening(in, &opening);
  const char* type_name = ReadHeldText(streamer, in, next, opening);
  const double count_value = ReadBinDataCount(streamer, in);
  ReadBinDataBytes(in, type_name, count_value, result);
  streamer.HeldTextOfDepth().Clear();
}

void ReadRawPointer(TypeAStreamer&, ICharStream&, CPOSObject*) {
  throw QEV_T_MT::POSException(
      "Cannot meaningfully read in a raw pointer (write is for debugging "
      "only)");
}

void ReadArray(TypeAStreamer& streamer, ICharStream& in, CPOSObject* result) {
  DepthScope nesting(streamer, DepthScope::kContainer);
  CPOSArray array;
  // Members are read as ReadObject would read them, one frame fewer deep.
  for (uint32_t count = 1;; ++count) {
    char opening;
    if (!in.GetNonSpace(&opening)) break;
    CPOSObject element;
    streamer.ReadOpenedObject(opening, &element, in);
    if (element.IsEmpty()) break;
    // Append reports its failure through the broker and answers nothing;
    // an element that did not arrive fails the whole read.
    array.Append(std::move(element));
    if (array.Count() != count) {
      throw QEV_T_MT::POSException("CPOSArray::Append failed");
    }
  }
  *result = std::move(array);
}

// A key is read as ReadHeldText reads it. Entries go in through the
// route's Put. While it is the module's own, its work raises its failure
// (the published Put only reports it), so that an entry that did not
// arrive fails the whole read; a host's replacement answers as it does.
void ReadDict(TypeAStreamer& streamer, ICharStream& in, CPOSObject* result) {
  DepthScope nesting(streamer, DepthScope::kContainer);
  CPOSDict dict;
  NPOSObjectImpl::DictFiller entries(dict);
  for (;;) {
    char opening;
    const Next next = ReadOpening(in, &opening);
    if (next == Next::kEnd) break;
    const char* key = ReadHeldText(streamer, in, next, opening);
    CPOSObject value;
    if (in.GetNonSpace(&opening)) {
      streamer.ReadOpenedObject(opening, &value, in);
    }
    if (value.IsEmpty()) {
      throw QEV_T_MT::POSException("missing dictionary value");
    }
    entries.Put(key, std::move(value));
    streamer.HeldTextOfDepth().Clear();
  }
  *result = std::move(dict);
}

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl
