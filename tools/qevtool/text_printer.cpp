/*
 * Turns an object tree into text by recursive descent: a dispatcher picks a writer by kind, and
 * the dictionary and array writers call it again for their members. Children come back as finished
 * strings before the parent lays itself out, since alignment and the one-line choice need their
 * sizes. A path grows alongside the recursion so that an error can name the value at fault. In
 * strict mode the first value that does not fit throws; in marked mode the same checks return and
 * writing goes on.
 */
#include "text_printer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "data_error.h"

namespace qevtool {
namespace {

// The syntax's limits on one token (docs/syntax.md).
constexpr size_t kMaxTokenChars = 100;
// Counts UTF-16 units, so a character stored as a surrogate pair uses two.
constexpr size_t kMaxUnicodeUnits = 100;
// Bytes of binary data shown in the marked notation.
constexpr size_t kShownBinDataBytes = 64;
constexpr size_t kLineWidth = 80;
// Dictionary values are aligned when the longest key is at most this long.
constexpr size_t kMaxAlignedKey = 24;

// Tells whether a string can stand without parentheses. An empty string cannot and is written as
// "()"; "a1" is a word, "1a" is not.
bool IsWord(std::string_view text) {
  if (text.empty() || text.size() > kMaxTokenChars) return false;
  auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (!letter(text[0])) return false;
  for (char c : text) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

class Printer {
 public:
  Printer(Session& session, TextMode mode) : session_(session), mode_(mode) {}

  // `indent` is the column of the object's closing bracket when it spans lines; members sit two
  // further in. The first line gets no padding here, because the caller has already written what
  // precedes it.
  std::string Value(QEVContainer object, const ValuePath& path,
                    size_t indent) {
    switch (session_.KindOf(object)) {
      case Kind::kDict:
        return Dict(object, path, indent);
      case Kind::kArray:
        return Array(object, path, indent);
      case Kind::kString:
        return StringToken(session_.String(object), path);
      case Kind::kNumber:
        return NumberToken(session_.Number(object), path);
      case Kind::kUnicodeString:
        return UnicodeToken(session_.UnicodeString(object), path);
      case Kind::kBinData:
        return BinData(object, path);
      case Kind::kRawPointer: {
        // Throws in strict mode, so the braced form below is built only in marked mode. The
        // longest one, with 16 hex digits, takes 27 characters and fits the buffer.
        NoTextForm("a raw pointer", path);
        char text[32];
        std::snprintf(text, sizeof text, "{rawptr 0x%llX}",
                      static_cast<unsigned long long>(
                          session_.RawPointer(object)));
        return text;
      }
      case Kind::kNone:
        NoTextForm("an empty array slot", path);
        return "{empty}";
      case Kind::kOther:
        break;
    }
    NoTextForm("an object of unknown kind", path);
    return "{unknown}";
  }

 private:
  void NoTextForm(const char* what, const ValuePath& path) {
    if (mode_ == TextMode::kStrict) {
      throw DataError(std::string(what) + " " + path.At() +
                      " has no text form");
    }
  }

  void TooLong(const char* what, const ValuePath& path) {
    if (mode_ == TextMode::kStrict) {
      throw DataError(std::string(what) + " " + path.At() +
                      " is longer than the text syntax allows");
    }
  }

  static bool IsScalar(Kind kind) {
    return kind != Kind::kDict && kind != Kind::kArray;
  }

  std::string Dict(QEVContainer dict, const ValuePath& path, size_t indent) {
    std::vector<std::pair<std::string, std::string>> entries;
    size_t widest = 0;
    // Value runs inside the callback, so a nested dictionary starts its own enumeration while this
    // one is still going on.
    session_.ForEachEntry(dict, [&](const char* key, QEVContainer value) {
      const ValuePath member = path.Key(key);
      std::string key_token = StringToken(key, member);
      widest = std::max(widest, key_token.size());
      entries.emplace_back(std::move(key_token),
                           Value(value, member, indent + 2));
    });
    if (entries.empty()) return "<>";
    const std::string pad(indent + 2, ' ');
    std::string out = "<\n";
    for (const auto& [key, value] : entries) {
      out += pad;
      out += key;
      // Pads to one column past the widest key: with a widest of 10, a key of 4 gets 7 spaces.
      // Sizes are bytes of the written token, parentheses and escapes included. One long key turns
      // alignment off for the whole dictionary.
      out.append(widest <= kMaxAlignedKey ? widest - key.size() + 1 : 1, ' ');
      out += value;
      out += '\n';
    }
    out.append(indent, ' ');
    out += '>';
    return out;
  }

  std::string Array(QEVContainer array, const ValuePath& path,
                    size_t indent) {
    const uint32_t count = session_.Count(array);
    if (count == 0) return "[]";
    std::vector<std::string> elements;
    bool all_scalar = true;
    // The 3 covers "[" and " ]"; each element adds its size and one space. At indent 0, "[ 1 2 3
    // ]" comes to 3 + 3 * 2 = 9.
    size_t width = indent + 3;
    for (uint32_t i = 0; i < count; ++i) {
      QEVContainer element = session_.At(array, i);
      all_scalar = all_scalar && IsScalar(session_.KindOf(element));
      elements.push_back(Value(element, path.Index(i), indent + 2));
      width += elements.back().size() + 1;
    }
    // Even an empty dictionary or array among the elements forces one element per line.
    if (all_scalar && width <= kLineWidth) {
      std::string out = "[";
      for (const std::string& element : elements) out += " " + element;
      return out + " ]";
    }
    const std::string pad(indent + 2, ' ');
    std::string out = "[\n";
    for (const std::string& element : elements) out += pad + element + "\n";
    out.append(indent, ' ');
    out += ']';
    return out;
  }

  std::string StringToken(std::string_view text, const ValuePath& path) {
    if (IsWord(text)) return std::string(text);
    std::string out = "(";
    for (char c : text) {
      if (c == ')' || c == '\\') out += '\\';
      out += c;
    }
    // Leaves out the opening parenthesis but counts the escaping backslashes: 99 characters with
    // two ")" among them make 101, which is too long.
    if (out.size() - 1 > kMaxTokenChars) TooLong("a string", path);
    return out + ")";
  }

  std::string NumberToken(double value, const ValuePath& path) {
    if (!std::isfinite(value)) {
      NoTextForm("an infinite or NaN number", path);
      return std::isnan(value) ? "{nan}" : value > 0 ? "{inf}" : "{-inf}";
    }
    // The shortest fixed-point digits that read back as the same double:
    // the syntax has no exponents.
    char text[400];
    // The buffer holds any finite double: the largest has 309 digits, and the smallest positive
    // one takes 326 characters.
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      std::chars_format::fixed);
    const std::string token(text, result.ptr);
    if (token.size() > kMaxTokenChars) TooLong("a number", path);
    return token;
  }

  std::string UnicodeToken(const std::u16string& units,
                           const ValuePath& path) {
    if (units.size() > kMaxUnicodeUnits) TooLong("a Unicode string", path);
    std::string out = "`";
    for (char16_t unit : units) {
      char group[8];
      std::snprintf(group, sizeof group, "%04X", static_cast<unsigned>(unit));
      out += group;
    }
    return out + "`";
  }

  std::string BinData(QEVContainer object, const ValuePath& path) {
    NoTextForm("binary data", path);
    const std::string_view bytes = session_.BinDataBytes(object);
    std::string out = "{bindata " + StringToken(session_.BinDataType(object),
                                                path) +
                      " " + std::to_string(bytes.size());
    if (!bytes.empty()) out += ' ';
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < bytes.size() && i < kShownBinDataBytes; ++i) {
      // Without the cast, a byte of 0x80 or more could be negative where char is signed and index
      // outside kHex.
      const auto byte = static_cast<unsigned char>(bytes[i]);
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
    if (bytes.size() > kShownBinDataBytes) out += "...";
    return out + "}";
  }

  Session& session_;
  TextMode mode_;
};

}  // namespace

std::string PrintText(Session& session, QEVContainer object, TextMode mode) {
  return Printer(session, mode).Value(object, TopLevel(), 0) + "\n";
}

}  // namespace qevtool
