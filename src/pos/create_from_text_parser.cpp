#include "pos/create_from_text_parser.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "handles/cpos_handles.h"
#include "handles/nesting_limit.h"
#include "handles/route.h"
#include "pos/array_object.h"
#include "pos/dict_object.h"
#include "pos/object_container.h"
#include "pos/scalar_objects.h"
#include "runtime/errors.h"
#include "runtime/string_atom.h"
#include "text/hex_text.h"
#include "text/number_text.h"
#include "text/text_chars.h"

namespace NPOSObjectImpl {

using qev_text::HexDigitValue;
using qev_text::IsDecimalDigit;
using qev_text::IsWhitespace;

namespace {

// A syntax error; the parser's cursor says where.
class CFTParseError : public QEV_T_MT::ZORException {
 public:
  using ZORException::ZORException;
};

constexpr size_t kMaxStringChars = 100;
constexpr size_t kMaxNumberChars = 100;
static_assert(kMaxNumberChars <= qev_text::kMaxNumberTokenChars,
              "number tokens that the parser accepts are read");
constexpr size_t kMaxUnicodeChars = 401;
constexpr size_t kMaxUnicodeUnits = (kMaxUnicodeChars - 1) / 4;

// Dictionary keys kept as atoms for the rest of a parse, at most.
constexpr size_t kMaxCachedKeys = 4096;

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool StartsWord(char c) { return IsLetter(c) || c == '_'; }
bool InWord(char c) { return StartsWord(c) || IsDecimalDigit(c); }
// Words and parenthesised strings: the values that may be dictionary keys.
bool StartsString(char c) { return StartsWord(c) || c == '('; }
bool StartsNumber(char c) {
  return IsDecimalDigit(c) || c == '+' || c == '-' || c == '.';
}

// A handle of its own on a new container wrapping `object` (deleted when
// the container cannot be had).
CPOSObject Adopt(NPOSObjectImpl::BaseObject* object) {
  return CPOSObject(NPOSObjectImpl::NewObjectContainer(object));
}

class Parser {
 public:
  explicit Parser(const char* text) : cursor_(text) {}

  const char* cursor() const { return cursor_; }

  // The whole text: one value and nothing but whitespace after it.
  CPOSObject ParseText() {
    CPOSObject value = ParseValue();
    SkipWhitespace();
    if (*cursor_ != '\0') Fail("Unexpected characters after object");
    return value;
  }

 private:
  // Where a word or a parenthesised string lies in the text: from `start`
  // to `end`, without the parentheses; `escaped` when it may hold
  // backslashes.
  struct Token {
    const char* start;
    const char* end;
    bool escaped;
  };

  [[noreturn]] static void Fail(const char* message) {
    throw CFTParseError(message);
  }

  void SkipWhitespace() {
    while (IsWhitespace(*cursor_)) ++cursor_;
  }

  // Exactly one value, after optional whitespace.
  CPOSObject ParseValue() {
    SkipWhitespace();
    const char c = *cursor_;
    if (c == '\0') Fail("Empty text string");
    if (c == '<') return Direct() ? ParseDict() : ParseDictThroughRoute();
    if (c == '[') return Direct() ? ParseArray() : ParseArrayThroughRoute();
    if (c == '>') {
      ++cursor_;
      Fail("Unexpected >");
    }
    if (c == ']') {
      ++cursor_;
      Fail("Unexpected ]");
    }
    if (c == '`') return ParseUnicodeString();
    if (StartsNumber(c)) return ParseNumber();
    if (StartsString(c)) return ParseString();
    Fail("Unexpected character");
  }

  // Called on the opening bracket.
  void EnterContainer() {
    if (depth_ >= NPOSObjectImpl::kMaxNestingDepth) {
      Fail("Exceeded max nesting depth");
    }
    ++depth_;
    ++cursor_;
  }

  // Skips whitespace before the next member; true, with the cursor past the
  // bracket, when `close` ends the container instead.
  bool LeaveContainer(char close) {
    SkipWhitespace();
    if (*cursor_ == '\0') Fail("Empty text string");
    if (*cursor_ != close) return false;
    ++cursor_;
    --depth_;
    return true;
  }

  // While every building row of the route is the module's own, objects
  // are made and containers filled directly: each member's handle moves
  // into its slot, and a member that cannot be added raises. Otherwise
  // they go through the handles, as an outside client would build them
  // (a replaced Append or Put answers as it does). The choice is made once
  // per parse: building directly runs no client code that could replace a
  // procedure meanwhile, and through the handles every call asks the
  // route.
  bool Direct() const { return direct_; }

  CPOSObject ParseArray() {
    EnterContainer();
    auto* array = new NPOSObjectImpl::Array;
    CPOSObject handle = Adopt(array);
    while (!LeaveContainer(']')) array->Append(ParseValue());
    return handle;
  }

  [[gnu::noinline]] CPOSObject ParseArrayThroughRoute() {
    EnterContainer();
    const CPOSArray array;
    while (!LeaveContainer(']')) array.Append(ParseValue());
    return array;
  }

  CPOSObject ParseDict() {
    EnterContainer();
    auto* dict = new NPOSObjectImpl::Dict;
    CPOSObject handle = Adopt(dict);
    while (!LeaveContainer('>')) ParseEntry(handle, dict);
    return handle;
  }

  [[gnu::noinline]] CPOSObject ParseDictThroughRoute() {
    EnterContainer();
    const CPOSDict dict;
    while (!LeaveContainer('>')) ParseEntry(dict, nullptr);
    return dict;
  }

  // A key (a word or a parenthesised string) and its value. The key stays
  // in the text while the value is parsed and is copied out only then, so
  // that the frames of nested containers hold no key buffer.
  // `dict` is filled directly when `own` is its object, else through the
  // route (`dict` is then a CPOSDict).
  void ParseEntry(const CPOSObject& dict, NPOSObjectImpl::Dict* own) {
    if (!StartsString(*cursor_)) {
      ParseValue();
      Fail("Expected dictionary key string");
    }
    const Token key = ScanString();
    CPOSObject value = ParseValue();
    PutEntry(dict, own, key, std::move(value));
  }

  [[gnu::noinline]] void PutEntry(const CPOSObject& dict,
                                  NPOSObjectImpl::Dict* own, Token key,
                                  CPOSObject&& value) {
    char text[kMaxStringChars + 1];
    const size_t length = CopyString(key, text);
    const QEV_T_MT::CQEVStringAtom& atom =
        KeyAtom(std::string_view(text, length));
    if (own != nullptr) {
      own->Put(atom, std::move(value));
    } else {
      static_cast<const CPOSDict&>(dict).Put(atom.Atom(), std::move(value));
    }
  }

  // A word or a parenthesised string as an object. Leaves, such as this,
  // keep their buffers out of the frames of the containers around them.
  [[gnu::noinline]] CPOSObject ParseString() {
    char text[kMaxStringChars + 1];
    CopyString(ScanString(), text);
    if (!Direct()) return CPOSString(text);
    return Adopt(new NPOSObjectImpl::String(text));
  }

  // The atom of a key, made once per parse for the first kMaxCachedKeys
  // different keys.
  const QEV_T_MT::CQEVStringAtom& KeyAtom(std::string_view key) {
    auto found = keys_.find(key);
    if (found != keys_.end()) return found->second;
    QEV_T_MT::CQEVStringAtom atom(key.data());
    if (keys_.size() >= kMaxCachedKeys) {
      uncached_ = std::move(atom);
      return uncached_;
    }
    // The map's key is the atom's own text, which the atom keeps alive.
    const std::string_view text(atom.Text(), key.size());
    return keys_.emplace(text, std::move(atom)).first->second;
  }

  // Moves the cursor past a word or a parenthesised string, checking its
  // length and its end.
  Token ScanString() {
    if (*cursor_ != '(') {
      const char* start = cursor_;
      while (InWord(*cursor_)) ++cursor_;
      if (static_cast<size_t>(cursor_ - start) > kMaxStringChars) {
        Fail("Exceeded max string length");
      }
      return Token{start, cursor_, false};
    }
    const char* start = ++cursor_;
    while (*cursor_ != ')') {
      if (*cursor_ == '\\') ++cursor_;
      if (*cursor_ == '\0') Fail("Unterminated string");
      ++cursor_;
    }
    const char* end = cursor_++;
    if (static_cast<size_t>(end - start) > kMaxStringChars) {
      Fail("Exceeded max string length");
    }
    return Token{start, end, true};
  }

  // The text of `token`, unescaped and zero-terminated, into `text`; answers
  // its length.
  static size_t CopyString(const Token& token,
                           char (&text)[kMaxStringChars + 1]) {
    if (!token.escaped) {
      const size_t length = static_cast<size_t>(token.end - token.start);
      std::memcpy(text, token.start, length);
      text[length] = '\0';
      return length;
    }
    char* out = text;
    for (const char* p = token.start; p < token.end; ++p) {
      if (*p == '\\') ++p;
      *out++ = *p;
    }
    *out = '\0';
    return static_cast<size_t>(out - text);
  }

  [[gnu::noinline]] CPOSObject ParseNumber() {
    // The longest prefix of sign, digits, point and digits gives the value
    // (0 without a digit), as for the number texts of the streams.
    double value = 0.0;
    const char* start = cursor_;
    cursor_ = qev_text::ReadNumberToken(start, kMaxNumberChars, &value);
    if (static_cast<size_t>(cursor_ - start) > kMaxNumberChars) {
      Fail("Exceeded max number length");
    }
    if (!Direct()) return CPOSNumber(value);
    return Adopt(new NPOSObjectImpl::Number(value));
  }

  [[gnu::noinline]] CPOSObject ParseUnicodeString() {
    const char* start = ++cursor_;
    while (*cursor_ != '`') {
      if (*cursor_ == '\0') Fail("Unterminated string");
      ++cursor_;
    }
    const char* end = cursor_++;
    const size_t length = static_cast<size_t>(end - start);
    if (length > kMaxUnicodeChars) Fail("Exceeded max string length");
    if (length % 4 != 0) Fail("Malformed Unicode string");
    uint16_t units[kMaxUnicodeUnits + 1];
    size_t count = 0;
    for (const char* p = start; p < end; p += 4, ++count) {
      unsigned unit = 0;
      for (int i = 0; i < 4; ++i) {
        const int digit = HexDigitValue(p[i]);
        if (digit < 0) Fail("Malformed Unicode string");
        unit = unit << 4 | static_cast<unsigned>(digit);
      }
      units[count] = static_cast<uint16_t>(unit);
    }
    units[count] = 0;
    // The string ends at its first zero unit.
    if (!Direct()) return CPOSUnicodeString(units);
    return Adopt(NPOSObjectImpl::UnicodeString::Make(units));
  }

  const char* cursor_;
  int depth_ = 0;
  std::unordered_map<std::string_view, QEV_T_MT::CQEVStringAtom> keys_;
  QEV_T_MT::CQEVStringAtom uncached_;
  const bool direct_ =
      NPOSObjectImpl::DirectChoice(NPOSObjectImpl::kBuildingRows).Direct();
};

}  // namespace

CPOSObject CreateFromText(const char* text, const char** errorPosition) {
  if (text == nullptr) return CPOSObject();
  Parser parser(text);
  try {
    return parser.ParseText();
  } catch (const CFTParseError&) {
    if (errorPosition != nullptr) *errorPosition = parser.cursor();
    return CPOSObject();
  }
}

}  // namespace NPOSObjectImpl
