#include "streamer/streaming_params.h"

namespace NPOSStreamerImpl {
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

template <size_t N>
constexpr StreamingParams MakeParams(char opening, char closing,
                                     const EscapePair (&escapes)[N]) {
  return StreamingParams{opening, closing, escapes, N, true};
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

const StreamingParams kTopLevelParams = MakeParams(0, 0, kTopLevelEscapes);
const StreamingParams kNumberParams = MakeParams('#', ' ', kNumberEscapes);
const StreamingParams kStringParams = MakeParams('"', '"', kStringEscapes);
const StreamingParams kUnicodeStringParams =
    MakeParams('`', '`', kUnicodeStringEscapes);
const StreamingParams kBinDataParams = MakeParams('{', '}', kBinDataEscapes);
const StreamingParams kRawPointerParams =
    MakeParams('$', ' ', kRawPointerEscapes);
const StreamingParams kArrayParams = MakeParams('[', ']', kArrayEscapes);
const StreamingParams kDictParams = MakeParams('<', '>', kDictEscapes);

}  // namespace NPOSStreamerImpl
