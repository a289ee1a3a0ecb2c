/*
 * Makes input text printable by walking it one UTF-8 character at a time, copying harmless
 * characters and writing the bytes of the others as \xHH. The decoder answers length 0 for
 * malformed input, and the loop then escapes one byte and tries again at the next, so it advances
 * on every round.
 */
#include "escaping.h"

#include <cassert>
#include <cstdint>

namespace qevtool {
namespace {

// The length of the well-formed UTF-8 character at text[i] (no overlong
// form, no surrogate, nothing above U+10FFFF), or 0; its code in *code.
size_t Utf8CharAt(std::string_view text, size_t i, uint32_t* code) {
  assert(i < text.size());
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length;
  uint32_t least;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, *code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, *code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, *code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // A character cut off by the end of the text is malformed; this check also keeps the loop below
  // inside the text.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    *code = *code << 6 | (next & 0x3F);
  }
  // The bytes C0 80 decode to 0, below the least value 0x80 for two bytes, and are refused as
  // overlong.
  if (*code < least || *code > 0x10FFFF ||
      (*code >= 0xD800 && *code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool IsControl(uint32_t code) {
  return (code < 0x20 && code != '\t') || (code >= 0x7F && code <= 0x9F);
}

void AppendEscapedByte(unsigned char byte, std::string* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kDigits[byte >> 4];
  *out += kDigits[byte & 0xF];
}

}  // namespace

std::string EscapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    const size_t length = Utf8CharAt(text, i, &code);
    // U+0085 is the bytes C2 85 and comes out as \xC2\x85.
    if (length == 0 || IsControl(code)) {
      // A C1 control is escaped whole, a stray byte alone.
      const size_t bytes = length == 0 ? 1 : length;
      for (size_t k = 0; k < bytes; ++k) {
        AppendEscapedByte(static_cast<unsigned char>(text[i + k]), &out);
      }
      i += bytes;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

}  // namespace qevtool
