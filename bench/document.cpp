/*
 * Builds benchmark documents as flat token lists and turns them into two texts. A seeded generator
 * draws values, the Document methods append them as tokens, and JsonWriter renders new tokens as
 * they arrive so that generation can stop at a byte target. ToJson renders the finished list
 * through that same writer, while ToCreateFromText walks the tokens with spacing rules of its own.
 * Value ranges in the generators, limits in SchemaOf and defects in BrokenDocuments depend on one
 * another, so a change to one shape usually touches all three. PrepareShape ties the steps
 * together and has to generate the document before it can render either text.
 */
#include "document.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace bench {
namespace {

// A fixed-seed generator whose sequence is the same on every platform
// (splitmix64), unlike the standard library's distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  // The state moves on by a fixed odd step and only the copy in z is scrambled, so the state is
  // all that a sequence depends on. Unsigned arithmetic wraps, which the algorithm relies on.
  // Every call shifts what later calls return: adding, removing or reordering a draw in a
  // generator changes all the values after it.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  uint64_t Below(uint64_t n) { return Next() % n; }
  // Below(100) gives 0 to 99, so Percent(10) holds for the ten results 0 to 9, Percent(0) for none
  // and Percent(100) for all.
  bool Percent(unsigned p) { return Below(100) < p; }
  // N is deduced from the array, so a longer or shorter list needs no other edit, but it changes
  // the modulus and with it the picks made from a given seed.
  template <size_t N>
  const char* Pick(const char* const (&list)[N]) {
    return list[Below(N)];
  }

 private:
  uint64_t state_;
};

// Each entry passes IsWord, so a tag made from one appears bare in the create-from-text syntax,
// without parentheses.
const char* const kWords[] = {
    "alpha",   "bravo",   "charlie", "delta",  "echo",   "foxtrot", "golf",
    "hotel",   "india",   "juliett", "kilo",   "lima",   "mike",    "november",
    "oscar",   "papa",    "quebec",  "romeo",  "sierra", "tango",   "uniform",
    "victor",  "whiskey", "xray",    "yankee", "zulu",   "north",   "south",
    "station", "value",   "sample",  "query"};

// Pieces of the strings with escapes and non-ASCII characters: words, the
// characters JSON escapes, the ones our parenthesised strings escape, and
// UTF-8 sequences of two, three and four bytes.
const char* const kPieces[] = {
    "alpha",
    "bravo",
    "kilo",
    "tango",
    "station",
    " ",
    " ",
    " ",
    ", ",
    ". ",
    "\"",
    "\\",
    "/",
    "(",
    ")",
    "\n",
    "\t",
    "\xC3\xA9" /* e acute */,
    "\xC3\xBC" /* u diaeresis */,
    "\xC3\x9F" /* sharp s */,
    "\xE2\x82\xAC" /* euro sign */,
    "\xE2\x86\x92" /* rightwards arrow */,
    "\xE6\x97\xA5\xE6\x9C\xAC" /* two CJK ideographs */,
    "\xCE\xA9" /* omega */,
    "\xF0\x9F\x99\x82" /* a smiling face */};

// The ranges are spelled out to stay independent of the locale. Bytes of 0x80 and up fail them
// whether char is signed or not, so text with non-ASCII characters does not count as a word.
bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

// Our parser takes at most this many characters in a word or parenthesised
// string, escape backslashes counted.
constexpr size_t kMaxTextChars = 100;

// Decides between the bare and the parenthesised form. "user_12" passes; "5" fails because a digit
// cannot come first, which keeps a string of digits distinct from a number. The empty string fails
// too and ends up as "()".
bool IsWord(const std::string& text) {
  if (text.empty() || text.size() > kMaxTextChars || !IsWordStart(text[0])) {
    return false;
  }
  for (char c : text) {
    if (!IsWordChar(c)) return false;
  }
  return true;
}

// Counts one extra character for each backslash or closing parenthesis, the same two that
// AppendTextString escapes; the sets must stay equal. "a)b" has 3 bytes and gives 4. The enclosing
// parentheses are not counted.
size_t EscapedLength(const std::string& text) {
  size_t length = text.size();
  for (char c : text) length += (c == '\\' || c == ')');
  return length;
}

// Without a precision argument, to_chars picks the fewest digits that read back as the same
// double, and the fixed format rules out exponents: 12.5 gives "12.5" and 1.0 gives "1". The
// result is not checked for overflow, so values must fit 64 characters in fixed notation; those
// generated here take far fewer.
void AppendNumber(std::string* out, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::fixed);
  out->append(buffer, result.ptr);
}

// Takes one UTF-16 unit, at most 0xFFFF. That makes six characters and a terminator, which fit the
// buffer of eight.
void AppendHex4(std::string* out, unsigned unit) {
  char buffer[8];
  std::snprintf(buffer, sizeof(buffer), "\\u%04x", unit);
  out->append(buffer);
}

// Decodes the UTF-8 sequence at text[*i] (valid by construction) and advances.
unsigned DecodeUtf8(const std::string& text, size_t* i) {
  // The lead byte tells how many continuation bytes follow, and the mask keeps its payload bits:
  // 0x1F, 0x0F or 0x07 for one, two or three. For E2 82 AC, extra is 2 and the lead gives 2;
  // adding six bits twice gives 0x82, then 0x20AC.
  const unsigned char lead = static_cast<unsigned char>(text[*i]);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  unsigned code = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    code = code << 6 | (static_cast<unsigned char>(text[*i + k]) & 0x3F);
  }
  *i += extra + 1;
  return code;
}

// Works through the text byte by byte. Unescaped non-ASCII bytes are copied singly, which keeps
// their sequences intact. With escape_non_ascii set, a whole sequence is decoded at once, so the
// text must be valid UTF-8.
void AppendJsonString(std::string* out, const std::string& text,
                      bool escape_non_ascii) {
  out->push_back('"');
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (!escape_non_ascii) {
        out->push_back(static_cast<char>(c));
        ++i;
        continue;
      }
      const unsigned code = DecodeUtf8(text, &i);
      if (code >= 0x10000) {
        AppendHex4(out, 0xD800 + ((code - 0x10000) >> 10));
        AppendHex4(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        AppendHex4(out, code);
      }
      continue;
    }
    // Advances only here, after the non-ASCII branch, because DecodeUtf8 moves the index itself.
    ++i;
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\r':
        out->append("\\r");
        break;
      default:
        if (c < 0x20) {
          AppendHex4(out, c);
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

// An opening parenthesis is left as it is; only the backslash and the closing parenthesis get a
// backslash in front. "a)b" becomes (a\)b).
void AppendTextString(std::string* out, const std::string& text) {
  if (IsWord(text)) {
    out->append(text);
    return;
  }
  out->push_back('(');
  for (char c : text) {
    if (c == '\\' || c == ')') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back(')');
}

// Writes JSON token by token, so that the generator can watch the size grow.
class JsonWriter {
 public:
  explicit JsonWriter(const Document& document) : document_(document) {}

  // Expects tokens in document order with balanced containers. The stack of flags decides on
  // commas: a member writes one unless it is the first in its container, and a value straight
  // after its key writes none, since the key already did. The root has no enclosing container and
  // so gets no comma.
  void Write(const Token& token) {
    if (token.kind == TokenKind::kArrayEnd ||
        token.kind == TokenKind::kDictEnd) {
      out_.push_back(token.kind == TokenKind::kArrayEnd ? ']' : '}');
      // The parent's flag needs no update: it was cleared when this container, or its key, was
      // written.
      first_.pop_back();
      after_key_ = false;
      return;
    }
    if (!after_key_ && !first_.empty()) {
      if (!first_.back()) out_.push_back(',');
      first_.back() = false;
    }
    after_key_ = false;
    switch (token.kind) {
      case TokenKind::kNumber:
        AppendNumber(&out_, token.number);
        break;
      case TokenKind::kString:
        // Picks the escaped form by the string's index, so strings 3, 7, 11 and so on get it. The
        // choice depends on the token alone, hence the generator's running size and a later ToJson
        // agree.
        AppendJsonString(&out_, document_.strings[token.index],
                         token.index % 4 == 3);
        break;
      case TokenKind::kKey:
        AppendJsonString(&out_, document_.keys[token.index], false);
        out_.push_back(':');
        after_key_ = true;
        break;
      case TokenKind::kArrayBegin:
      case TokenKind::kDictBegin:
        out_.push_back(token.kind == TokenKind::kArrayBegin ? '[' : '{');
        first_.push_back(true);
        break;
      default:
        break;
    }
  }

  const std::string& text() const { return out_; }
  // Moves the text out, so this should be the last call on a writer.
  std::string Take() { return std::move(out_); }

 private:
  // Held by reference: the document must outlive the writer, but may grow while it is in use,
  // because strings and keys are looked up by index at each write.
  const Document& document_;
  std::string out_;
  std::vector<bool> first_;  // per open container: no member written yet
  bool after_key_ = false;
};

// Generates the elements of a root array until its JSON reaches the target.
template <class MakeElement>
Document GenerateArray(size_t target_bytes, MakeElement make_element) {
  Document document;
  JsonWriter json(document);
  // Number of tokens already rendered. Tracking resumes from here, so each token is rendered once
  // and the cost stays linear in the document's size.
  size_t written = 0;
  auto track = [&] {
    for (; written < document.tokens.size(); ++written) {
      json.Write(document.tokens[written]);
    }
  };
  document.BeginArray();
  track();
  // The 1 stands for the closing bracket still to come. The finished JSON therefore reaches the
  // target and passes it by less than one element with its comma; a target of 2 or less gives
  // "[]". make_element has to append something, or the loop would not end.
  while (json.text().size() + 1 < target_bytes) {
    make_element(&document);
    track();
  }
  document.EndArray();
  return document;
}

// A number with `decimals` decimals, from `low` to `high`.
double DecimalNumber(Random* random, int64_t low, int64_t high, int decimals) {
  // Draws a whole number of the smallest decimal unit, both ends included. For 0 to 99 with 3
  // decimals, scale is 1000 and span 99001, so units runs from 0 to 99000; 12345 becomes 12.345.
  // Units and scale must stay below 2^53 to be exact as doubles; the largest here is about 10^10.
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const uint64_t span = static_cast<uint64_t>((high - low) * scale) + 1;
  const int64_t units = low * scale + static_cast<int64_t>(random->Below(span));
  // Both are whole numbers held exactly, so the quotient is the double
  // nearest to the decimal, as every reader of the texts rounds it.
  return static_cast<double>(units) / static_cast<double>(scale);
}

// A string of pieces with about `length` bytes that stays within our
// parser's limit once escaped.
std::string MixedString(Random* random, size_t length) {
  std::string text;
  // The last piece may overshoot the length by a few bytes, since whole pieces are added and a
  // multi-byte character is not split.
  while (text.size() < length) {
    std::string piece = random->Pick(kPieces);
    // Measures the escaped text before adding the piece, so the result has at most 96 characters
    // once escaped. A run of backslashes and parentheses can thus end a string short of its
    // requested length.
    if (EscapedLength(text + piece) > kMaxTextChars - 4) break;
    text += piece;
  }
  return text;
}

Document GenerateNumbers(size_t target_bytes, uint64_t variant) {
  // The multiplier is odd, so different variants give different seeds even when the product wraps.
  // Variant 0 leaves the base seed as it is, and each shape has its own base.
  Random random(0x6E756D62657273ull + variant * 0xD1B54A32D192ED03ull);
  return GenerateArray(target_bytes, [&](Document* d) {
    d->BeginArray();
    d->Number(DecimalNumber(&random, -999, 999, 7));
    d->Number(DecimalNumber(&random, -999, 999, 7));
    d->EndArray();
  });
}

// Every value drawn here must satisfy the Record type in SchemaOf, and the key names must match it
// too. Widening a range or adding a member means changing both schemas.
Document GenerateRecords(size_t target_bytes, uint64_t variant) {
  Random random(0x7265636F726473ull + variant * 0xD1B54A32D192ED03ull);
  int64_t id = 0;
  return GenerateArray(target_bytes, [&](Document* d) {
    d->BeginDict();
    d->Key("id");
    // Ids count up from 0 as whole doubles, which AppendNumber writes without a decimal point, as
    // the integer type in the schemas requires.
    d->Number(static_cast<double>(id++));
    d->Key("name");
    d->String("user_" + std::to_string(random.Below(1000000)));
    d->Key("email");
    d->String(std::string(random.Pick(kWords)) + "@example.org");
    d->Key("score");
    d->Number(DecimalNumber(&random, 0, 99, 3));
    d->Key("tags");
    d->BeginArray();
    // The count is drawn once, in the loop's initialiser: 0 to 4 tags, within the schema's limit
    // of 8. An empty array is a normal outcome.
    for (uint64_t n = random.Below(5); n > 0; --n)
      d->String(random.Pick(kWords));
    d->EndArray();
    d->Key("location");
    d->BeginArray();
    d->Number(DecimalNumber(&random, -89, 89, 5));
    d->Number(DecimalNumber(&random, -179, 179, 5));
    d->EndArray();
    d->Key("history");
    d->BeginArray();
    for (uint64_t n = random.Below(6); n > 0; --n) {
      d->Number(DecimalNumber(&random, -500, 499, 2));
    }
    d->EndArray();
    if (random.Percent(10)) {
      d->Key("meta");
      d->BeginDict();
      d->Key("t");
      // Tops out at 1709999999, below the 2147483647 that the JSON schema allows for this member.
      d->Number(static_cast<double>(1700000000 + random.Below(10000000)));
      d->Key("v");
      d->Number(DecimalNumber(&random, -500, 499, 2));
      d->EndDict();
    }
    if (random.Percent(50)) {
      d->Key("note");
      d->String(MixedString(&random, 8 + random.Below(24)));
    }
    d->EndDict();
  });
}

Document GenerateStrings(size_t target_bytes, uint64_t variant) {
  Random random(0x737472696E6773ull + variant * 0xD1B54A32D192ED03ull);
  return GenerateArray(target_bytes, [&](Document* d) {
    // Asks for 10 to 57 bytes. The longest piece has 7, so a string ends at 63 bytes or fewer,
    // well inside the schema's 120.
    d->String(MixedString(&random, 10 + random.Below(48)));
  });
}

}  // namespace

// ParseShape compares against these names, so changing one also changes what --shape accepts.
const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::kNumbers:
      return "numbers";
    case Shape::kRecords:
      return "records";
    case Shape::kStrings:
      return "strings";
  }
  return "?";
}

// Matches exactly, case included, and leaves *shape untouched when nothing matches. A new shape
// must be added to the list in the loop to be found.
bool ParseShape(const std::string& name, Shape* shape) {
  for (Shape s : {Shape::kNumbers, Shape::kRecords, Shape::kStrings}) {
    if (name == ShapeName(s)) {
      *shape = s;
      return true;
    }
  }
  return false;
}

void Document::Number(double value) {
  tokens.push_back({TokenKind::kNumber, 0, value});
  ++values;
  ++numbers;
}

// The token takes the current size as its index before the text is stored: with three strings held
// it gets 3, and the text then lands in slot 3. Swapping the two steps would point it one past its
// text. Equal strings are not merged.
void Document::String(std::string text) {
  tokens.push_back(
      {TokenKind::kString, static_cast<uint32_t>(strings.size()), 0.0});
  strings.push_back(std::move(text));
  ++values;
  ++string_values;
}

// Starts from the index a new key would get and replaces it if the key is known, so an index still
// equal to keys.size() means not found. The linear search suits the handful of distinct keys used
// here. Keys do not count as values; the caller must append exactly one value after each.
void Document::Key(const std::string& key) {
  uint32_t index = static_cast<uint32_t>(keys.size());
  for (const auto& entry : key_index_) {
    if (entry.first == key) index = entry.second;
  }
  if (index == keys.size()) {
    keys.push_back(key);
    key_index_.emplace_back(key, index);
  }
  tokens.push_back({TokenKind::kKey, index, 0.0});
}

void Document::BeginArray() {
  tokens.push_back({TokenKind::kArrayBegin, 0, 0.0});
  ++values;
  ++arrays;
}

// Leaves the counts alone, as BeginArray has already counted the array. Nothing checks the
// nesting, but JsonWriter pops its stack on this token, so there must be an open container.
void Document::EndArray() { tokens.push_back({TokenKind::kArrayEnd, 0, 0.0}); }

void Document::BeginDict() {
  tokens.push_back({TokenKind::kDictBegin, 0, 0.0});
  ++values;
  ++dicts;
}

void Document::EndDict() { tokens.push_back({TokenKind::kDictEnd, 0, 0.0}); }

std::string Document::ToJson() const {
  JsonWriter json(*this);
  for (const Token& token : tokens) json.Write(token);
  return json.Take();
}

std::string Document::ToCreateFromText() const {
  std::string out;
  // A space goes between two members, and between a key and its value.
  bool need_space = false;
  for (const Token& token : tokens) {
    const bool closes =
        token.kind == TokenKind::kArrayEnd || token.kind == TokenKind::kDictEnd;
    // A closing bracket takes no space before it. An array of 1, an array holding 2 and a
    // dictionary with key a and value 3 comes out as [1 [2] <a 3>].
    if (need_space && !closes) out.push_back(' ');
    // Set ahead of the switch so that the opening brackets can clear it again for their first
    // member.
    need_space = true;
    switch (token.kind) {
      case TokenKind::kNumber:
        AppendNumber(&out, token.number);
        break;
      case TokenKind::kString:
        AppendTextString(&out, strings[token.index]);
        break;
      case TokenKind::kKey:
        AppendTextString(&out, keys[token.index]);
        break;
      case TokenKind::kArrayBegin:
        out.push_back('[');
        need_space = false;
        break;
      case TokenKind::kDictBegin:
        out.push_back('<');
        need_space = false;
        break;
      case TokenKind::kArrayEnd:
        out.push_back(']');
        break;
      case TokenKind::kDictEnd:
        out.push_back('>');
        break;
    }
  }
  return out;
}

// Searches from the end and changes one token, leaving structure, keys and counts as they were. A
// comparison from the front thus meets the difference late. A document with no number or string
// comes back as an equal copy.
Document Document::WithLastScalarChanged() const {
  Document copy = *this;
  for (size_t i = copy.tokens.size(); i-- > 0;) {
    Token& token = copy.tokens[i];
    if (token.kind == TokenKind::kNumber) {
      token.number += 1.0;
      return copy;
    }
    if (token.kind == TokenKind::kString) {
      // Points the token at a new entry instead of editing the old one. The old text is read
      // through this document's own tokens, because the copy's index has just been overwritten.
      // The copy then holds one more string than string_values says, as that counts tokens.
      token.index = static_cast<uint32_t>(copy.strings.size());
      copy.strings.push_back(strings[tokens[i].index] + "!");
      return copy;
    }
  }
  return copy;
}

Document Generate(Shape shape, size_t target_bytes, uint64_t variant) {
  switch (shape) {
    case Shape::kNumbers:
      return GenerateNumbers(target_bytes, variant);
    case Shape::kRecords:
      return GenerateRecords(target_bytes, variant);
    case Shape::kStrings:
      return GenerateStrings(target_bytes, variant);
  }
  return Document();
}

// Both schemas must accept what Generate makes and reject what BrokenDocuments makes. In the JSON
// form, a list of two item schemas with minItems 2 and no additional items means exactly two
// members, like the two-entry membertype list in ours.
Schema SchemaOf(Shape shape) {
  switch (shape) {
    case Shape::kNumbers:
      return {
          "< Doc < category array membertype Pair >"
          " Pair < category array membertype [ Coord Coord ] >"
          " Coord < category real min -1000 max 1000 > >",
          R"({"type":"array","items":{"type":"array","items":[)"
          R"({"type":"number","minimum":-1000,"maximum":1000},)"
          R"({"type":"number","minimum":-1000,"maximum":1000}],)"
          R"("minItems":2,"additionalItems":false}})"};
    case Shape::kRecords:
      // Adjacent literals are joined with nothing between them, so the leading blanks matter:
      // without them "Tags" and "location" would run together into one name.
      return {
          "< Doc < category array membertype Record >"
          " Record < category dict"
          "  required < id Id name Name email string score Score tags Tags"
          "             location Location history History >"
          "  optional < note string meta Meta > >"
          " Id < category int min 0 >"
          " Name < category string minlen 1 maxlen 64 >"
          " Score < category real min 0 max 100 >"
          " Tags < category array membertype Tag maxlen 8 >"
          " Tag < category string minlen 1 >"
          " Location < category array membertype [ Lat Lon ] >"
          " Lat < category real min -90 max 90 >"
          " Lon < category real min -180 max 180 >"
          " History < category array membertype real maxlen 16 >"
          " Meta < category dict required < t int v real > > >",
          R"({"type":"array","items":{"type":"object",)"
          R"("required":["id","name","email","score","tags","location",)"
          R"("history"],"additionalProperties":false,"properties":{)"
          R"("id":{"type":"integer","minimum":0,"maximum":2147483647},)"
          R"("name":{"type":"string","minLength":1,"maxLength":64},)"
          R"("email":{"type":"string"},)"
          R"("score":{"type":"number","minimum":0,"maximum":100},)"
          R"("tags":{"type":"array","maxItems":8,)"
          R"("items":{"type":"string","minLength":1}},)"
          R"("location":{"type":"array","minItems":2,"additionalItems":false,)"
          R"("items":[{"type":"number","minimum":-90,"maximum":90},)"
          R"({"type":"number","minimum":-180,"maximum":180}]},)"
          R"("history":{"type":"array","maxItems":16,"items":{"type":"number"}},)"
          R"("meta":{"type":"object","required":["t","v"],)"
          R"("additionalProperties":false,"properties":{)"
          R"("t":{"type":"integer","minimum":-2147483648,"maximum":2147483647},)"
          R"("v":{"type":"number"}}},)"
          R"("note":{"type":"string"}}}})"};
    case Shape::kStrings:
      return {
          "< Doc < category array membertype Text >"
          " Text < category string maxlen 120 > >",
          R"({"type":"array","items":{"type":"string","maxLength":120}})"};
  }
  return {};
}

std::vector<BrokenDocument> BrokenDocuments(Shape shape) {
  std::vector<BrokenDocument> broken;
  // Wraps whatever fill appends in a root array, so the cases below add only its members. The
  // wrapper itself is valid for every shape, which leaves the defect inside it.
  auto add = [&](const char* what, auto fill) {
    BrokenDocument b{what, Document()};
    b.document.BeginArray();
    fill(&b.document);
    b.document.EndArray();
    broken.push_back(std::move(b));
  };
  switch (shape) {
    case Shape::kNumbers: {
      auto pair = [](Document* d, double x, double y) {
        d->BeginArray();
        d->Number(x);
        d->Number(y);
        d->EndArray();
      };
      // The valid pair comes first, so a check that stops after one good element would miss the
      // defect.
      add("a pair of one number", [&](Document* d) {
        pair(d, 1.5, 2.5);
        d->BeginArray();
        d->Number(3.5);
        d->EndArray();
      });
      add("a pair of three numbers", [&](Document* d) {
        d->BeginArray();
        d->Number(1);
        d->Number(2);
        d->Number(3);
        d->EndArray();
      });
      add("a string in a pair", [&](Document* d) {
        d->BeginArray();
        d->Number(1);
        d->String("x");
        d->EndArray();
      });
      // 5000.125 exceeds the maximum of 1000; the pair before it is within range.
      add("a number out of range", [&](Document* d) {
        pair(d, 0.25, 0.5);
        pair(d, 5000.125, 1);
      });
      add("a number for a pair", [&](Document* d) { d->Number(7); });
      break;
    }
    case Shape::kRecords: {
      // A valid record without the members named in `skip`, then `extra`.
      auto record = [](Document* d, const std::string& skip, auto extra) {
        // Only id, name, score, tags and location can be skipped; email and history are always
        // written. An empty skip leaves out nothing.
        d->BeginDict();
        if (skip != "id") {
          d->Key("id");
          d->Number(1);
        }
        if (skip != "name") {
          d->Key("name");
          d->String("user_1");
        }
        d->Key("email");
        d->String("kilo.lima@example.org");
        if (skip != "score") {
          d->Key("score");
          d->Number(12.5);
        }
        if (skip != "tags") {
          d->Key("tags");
          d->BeginArray();
          d->String("alpha");
          d->EndArray();
        }
        if (skip != "location") {
          d->Key("location");
          d->BeginArray();
          d->Number(1.25);
          d->Number(-2.5);
          d->EndArray();
        }
        d->Key("history");
        d->BeginArray();
        d->EndArray();
        // Runs while the dictionary is still open, so extra can append members to it.
        extra(d);
        d->EndDict();
      };
      auto nothing = [](Document*) {};
      add("a missing required member", [&](Document* d) {
        record(d, "", nothing);
        record(d, "name", nothing);
      });
      add("an unknown member", [&](Document* d) {
        record(d, "", [](Document* r) {
          r->Key("extra");
          r->Number(1);
        });
      });
      // Skips the valid score and lets extra supply the bad one, so the key occurs once and its
      // value, 150 against a maximum of 100, is the sole defect. The id, location and tags cases
      // work the same way.
      add("a score out of range", [&](Document* d) {
        record(d, "score", [](Document* r) {
          r->Key("score");
          r->Number(150);
        });
      });
      add("an id that is not whole", [&](Document* d) {
        record(d, "id", [](Document* r) {
          r->Key("id");
          r->Number(1.5);
        });
      });
      add("a location of one number", [&](Document* d) {
        // This first record is valid and carries the optional meta member; the second holds the
        // short location.
        record(d, "", [](Document* r) {
          r->Key("meta");
          r->BeginDict();
          r->Key("t");
          r->Number(1);
          r->Key("v");
          r->Number(2);
          r->EndDict();
        });
        record(d, "location", [](Document* r) {
          r->Key("location");
          r->BeginArray();
          r->Number(1.25);
          r->EndArray();
        });
      });
      add("a number among the tags", [&](Document* d) {
        record(d, "tags", [](Document* r) {
          r->Key("tags");
          r->BeginArray();
          r->String("alpha");
          r->Number(2);
          r->EndArray();
        });
      });
      break;
    }
    case Shape::kStrings:
      add("a number among the strings", [](Document* d) {
        d->String("alpha");
        d->Number(5);
      });
      // 150 characters against the 120 that both schemas allow.
      add("a string too long",
          [](Document* d) { d->String(std::string(150, 'x')); });
      add("an array among the strings", [](Document* d) {
        d->BeginArray();
        d->String("nested");
        d->EndArray();
      });
      break;
  }
  return broken;
}

// The initialisers follow the member order of ShapeInput, with empty places for the two texts.
// Those are filled in afterwards because they are rendered from the stored document.
ShapeInput PrepareShape(Shape shape, size_t target_bytes, uint64_t variant) {
  ShapeInput input{shape,
                   Generate(shape, target_bytes, variant),
                   {},
                   {},
                   SchemaOf(shape), BrokenDocuments(shape)};
  input.json = input.document.ToJson();
  input.text = input.document.ToCreateFromText();
  return input;
}

}  // namespace bench
