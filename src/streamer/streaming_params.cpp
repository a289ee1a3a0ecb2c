#include "streamer/streaming_params.h"

#include "text/text_chars.h"

namespace NPOSStreamerImpl {

using qev_text::IsWhitespace;

namespace {

constexpr EscapePair kTopLevelEscapes[] = {{'\\', '\\'}};
constexpr EscapePair kNumberEscapes[] = {{'\\', '\\'}, {' ', ' '}};
constexpr EscapePair kStringEscapes[] = {
    {'\\', '\\'}, {'"', '"'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
constexpr EscapePair kUnicodeStringEscapes[] = {{'\\', '\\'}, {'`', '`'}};
constexpr EscapePair kBinDataEscapes[] = {{'\\', '\\'}, {'}', '}'}};
constexpr EscapePair kRawPointerEscapes[] = {{'\\', '\\'}, {' ', ' '}};
constexpr EscapePair kArrayEscapes[] = {{'\\', '\\'}, {']', ']'}};
constexpr EscapePair kDictEscapes[] = {{'\\', '\\'}, {'>', '>'}};

// Bytes outside the printable range other than tab, line feed and carriage
// return are written as octal escapes whatever the context.
constexpr bool NeedsOctalEscape(unsigned char byte) {
  if (byte == '\t' || byte == '\n' || byte == '\r') return false;
  return byte < 0x20 || byte > 0x7E;
}

template <size_t N>
constexpr StreamingParams MakeParams(char opening, char closing,
                                     const EscapePair (&escapes)[N]) {
  StreamingParams params{opening, closing, escapes, N, true, {}, {}, {}, '\\'};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    params.write_as[byte] = NeedsOctalEscape(static_cast<unsigned char>(byte))
                                ? kWriteOctal
                                : kWriteAsIs;
    // A byte that reads as a space (itself or collapsed whitespace) is
    // kReadSpace, unless the space closes the context.
    const char taken = params.collapse_whitespace && IsWhitespace(c) ? ' ' : c;
    params.read_as[byte] = c == '\\'          ? kReadEscape
                           : taken == closing ? kReadClosing
                           : taken == ' '     ? kReadSpace
                                              : kReadAsIs;
  }
  for (size_t i = 0; i < N; ++i) {
    const unsigned char byte = static_cast<unsigned char>(escapes[i].byte);
    if (params.write_as[byte] == kWriteAsIs) {
      params.write_as[byte] = static_cast<uint8_t>(escapes[i].letter);
    }
    const unsigned char letter = static_cast<unsigned char>(escapes[i].letter);
    if (params.unescaped[letter] == 0) params.unescaped[letter] = byte + 1;
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      // A second one would slip past the word tests of the char streams.
      if (params.printable_escape != '\\') throw "one printable escape only";
      params.printable_escape = escapes[i].byte;
    }
  }
  return params;
}

}  // namespace

bool StreamingParams::FindLetterFor(char byte, char* letter) const {
  for (size_t i = 0; i < escape_count; ++i) {
    if (escapes[i].byte == byte) {
      *letter = escapes[i].letter;
      return true;
    }
  }
  return false;
}

bool StreamingParams::FindByteFor(char letter, char* byte) const {
  for (size_t i = 0; i < escape_count; ++i) {
    if (escapes[i].letter == letter) {
      *byte = escapes[i].byte;
      return true;
    }
  }
  return false;
}

constexpr StreamingParams kTopLevelParams = MakeParams(0, 0, kTopLevelEscapes);
constexpr StreamingParams kNumberParams = MakeParams('#', ' ', kNumberEscapes);
constexpr StreamingParams kStringParams = MakeParams('"', '"', kStringEscapes);
constexpr StreamingParams kUnicodeStringParams =
    MakeParams('`', '`', kUnicodeStringEscapes);
constexpr StreamingParams kBinDataParams =
    MakeParams('{', '}', kBinDataEscapes);
constexpr StreamingParams kRawPointerParams =
    MakeParams('$', ' ', kRawPointerEscapes);
constexpr StreamingParams kArrayParams = MakeParams('[', ']', kArrayEscapes);
constexpr StreamingParams kDictParams = MakeParams('<', '>', kDictEscapes);

namespace {

// Whether every kind's opening delimiter and the space are written as they
// are in `context`.
constexpr bool OpeningsWrittenAsIs(const StreamingParams& context) {
  const StreamingParams* const kinds[] = {
      &kNumberParams,  &kStringParams,     &kUnicodeStringParams,
      &kBinDataParams, &kRawPointerParams, &kArrayParams,
      &kDictParams};
  for (const StreamingParams* kind : kinds) {
    const unsigned char opening = static_cast<unsigned char>(kind->opening);
    if (context.write_as[opening] != kWriteAsIs) return false;
  }
  return context.write_as[static_cast<unsigned char>(' ')] == kWriteAsIs;
}

}  // namespace

// The writer appends opening delimiters, and the spaces between a key or a
// binary data's type name and what follows, raw in the contexts that hold
// objects: the top level, arrays, dictionaries and binary data.
static_assert(OpeningsWrittenAsIs(kTopLevelParams) &&
                  OpeningsWrittenAsIs(kArrayParams) &&
                  OpeningsWrittenAsIs(kDictParams) &&
                  OpeningsWrittenAsIs(kBinDataParams),
              "an opening delimiter or the space needs an escape");

}  // namespace NPOSStreamerImpl
