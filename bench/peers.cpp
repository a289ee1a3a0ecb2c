/*
 * Times two JSON libraries, nlohmann/json and RapidJSON, on the document our own rows use, with
 * valijson validating nlohmann's DOM. Operations makes closures that work on one State: inputs
 * that Parsed and the two schema functions fill on first use, and the result of the current
 * repetition, which a later step frees. Both DOMs get the same small set of helper functions,
 * through which one MatchValue template compares either with the generated tokens. As rows share
 * the result slots, one row's repetition has to finish before another starts.
 */
#include "peers.h"

#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validator.hpp>

namespace bench {
namespace {

using Json = nlohmann::json;
// Without this flag RapidJSON's number parsing may be off in the last bits, and NumberIs asks for
// exact equality.
constexpr unsigned kRapidParseFlags = rapidjson::kParseFullPrecisionFlag;

std::unique_ptr<rapidjson::Document> RapidParse(const std::string& text) {
  auto document = std::make_unique<rapidjson::Document>();
  document->Parse<kRapidParseFlags>(text.c_str(), text.size());
  if (document->HasParseError()) return nullptr;
  return document;
}

std::optional<Json> NlohmannParse(const std::string& text) {
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// Whether a peer's DOM holds exactly the document's values, as
// ModuleClient::Matches checks ours. One overload set per DOM.
bool NumberIs(const Json& v, double x) {
  // is_number takes integers as well, so a text 3 parsed as an integer still matches 3.0. The sign
  // bit tells -0.0 from 0.0, which compare equal.
  return v.is_number() && v.get<double>() == x &&
         std::signbit(v.get<double>()) == std::signbit(x);
}
bool StringIs(const Json& v, const std::string& s) {
  return v.is_string() && v.get_ref<const std::string&>() == s;
}
bool IsArray(const Json& v) { return v.is_array(); }
bool IsObject(const Json& v) { return v.is_object(); }
size_t Size(const Json& v) { return v.size(); }
// No range check of its own: MatchValue compares the index with Size first, since reading past the
// end of a const array is undefined.
const Json& At(const Json& v, size_t i) { return v[i]; }
// Uses find rather than operator[], which on a const object requires the key to exist.
const Json* Member(const Json& v, const std::string& key) {
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

using RapidValue = rapidjson::Value;
bool NumberIs(const RapidValue& v, double x) {
  return v.IsNumber() && v.GetDouble() == x &&
         std::signbit(v.GetDouble()) == std::signbit(x);
}
bool StringIs(const RapidValue& v, const std::string& s) {
  // The length is compared first, so memcmp stays inside both buffers and strings with embedded
  // nulls compare whole.
  return v.IsString() && v.GetStringLength() == s.size() &&
         std::memcmp(v.GetString(), s.data(), s.size()) == 0;
}
bool IsArray(const RapidValue& v) { return v.IsArray(); }
bool IsObject(const RapidValue& v) { return v.IsObject(); }
size_t Size(const RapidValue& v) {
  return v.IsArray() ? v.Size() : v.MemberCount();
}
const RapidValue& At(const RapidValue& v, size_t i) {
  return v[static_cast<rapidjson::SizeType>(i)];
}
const RapidValue* Member(const RapidValue& v, const std::string& key) {
  RapidValue name(rapidjson::StringRef(key.data(), key.size()));
  auto it = v.FindMember(name);
  return it == v.MemberEnd() ? nullptr : &it->value;
}

// Reads one value at *next and, on true, leaves *next just past it. The token list has to hold a
// complete value there, as the reads are not checked against its end. The overloads of NumberIs,
// StringIs, At and Member pick the library by the type of Value.
template <class Value>
bool MatchValue(const Value& value, const Document& document, size_t* next) {
  const Token& token = document.tokens[(*next)++];
  switch (token.kind) {
    case TokenKind::kNumber:
      return NumberIs(value, token.number);
    case TokenKind::kString:
      return StringIs(value, document.strings[token.index]);
    case TokenKind::kArrayBegin: {
      if (!IsArray(value)) return false;
      size_t index = 0;
      while (document.tokens[*next].kind != TokenKind::kArrayEnd) {
        // A DOM array that is too short fails here; one that is too long fails at the Size test
        // after the loop. With three elements in the tokens and four in the DOM, index ends at 3
        // and Size is 4.
        if (index >= Size(value) ||
            !MatchValue(At(value, index++), document, next)) {
          return false;
        }
      }
      ++*next;
      return Size(value) == index;
    }
    case TokenKind::kDictBegin: {
      if (!IsObject(value)) return false;
      size_t members = 0;
      while (document.tokens[*next].kind != TokenKind::kDictEnd) {
        const Token& key = document.tokens[(*next)++];
        const Value* member = Member(value, document.keys[key.index]);
        if (member == nullptr || !MatchValue(*member, document, next)) {
          return false;
        }
        ++members;
      }
      ++*next;
      return Size(value) == members;
    }
    default:
      return false;
  }
}

template <class Value>
bool Matches(const Value& value, const Document& document) {
  size_t next = 0;
  return MatchValue(value, document, &next) && next == document.tokens.size();
}

// The stack holds pointers into the tree under construction. They stay valid although push_back
// can move an array's elements: a container on the stack is the latest child of its parent, and
// the parent gets no further child until that one is popped.
Json NlohmannBuild(const Document& document) {
  std::vector<Json*> open;
  const std::string* key = nullptr;
  Json root;
  for (const Token& token : document.tokens) {
    Json value;
    switch (token.kind) {
      case TokenKind::kNumber:
        value = token.number;
        break;
      case TokenKind::kString:
        value = document.strings[token.index];
        break;
      case TokenKind::kKey:
        key = &document.keys[token.index];
        continue;
      case TokenKind::kArrayBegin:
        value = Json::array();
        break;
      case TokenKind::kDictBegin:
        value = Json::object();
        break;
      case TokenKind::kArrayEnd:
      case TokenKind::kDictEnd:
        open.pop_back();
        continue;
    }
    Json* placed;
    if (open.empty()) {
      root = std::move(value);
      placed = &root;
    } else if (open.back()->is_object()) {
      // The value is moved in first and its address taken after, since later children must go into
      // the placed element, not into the local value.
      placed = &((*open.back())[*key] = std::move(value));
    } else {
      open.back()->push_back(std::move(value));
      placed = &open.back()->back();
    }
    if (token.kind == TokenKind::kArrayBegin ||
        token.kind == TokenKind::kDictBegin) {
      open.push_back(placed);
    }
  }
  return root;
}

// Works like NlohmannBuild, and its stack relies on the same rule. All nodes and strings come from
// the root document's own allocator, so the tree lives exactly as long as the returned document.
std::unique_ptr<rapidjson::Document> RapidBuild(const Document& document) {
  auto root = std::make_unique<rapidjson::Document>();
  rapidjson::Document::AllocatorType& allocator = root->GetAllocator();
  std::vector<RapidValue*> open;
  const std::string* key = nullptr;
  for (const Token& token : document.tokens) {
    RapidValue value;
    switch (token.kind) {
      case TokenKind::kNumber:
        value.SetDouble(token.number);
        break;
      case TokenKind::kString: {
        const std::string& s = document.strings[token.index];
        // Passing the allocator makes a copy; the overload without it would only refer to the
        // generated string.
        value.SetString(s.data(), static_cast<rapidjson::SizeType>(s.size()),
                        allocator);
        break;
      }
      case TokenKind::kKey:
        key = &document.keys[token.index];
        continue;
      case TokenKind::kArrayBegin:
        value.SetArray();
        break;
      case TokenKind::kDictBegin:
        value.SetObject();
        break;
      case TokenKind::kArrayEnd:
      case TokenKind::kDictEnd:
        open.pop_back();
        continue;
    }
    RapidValue* placed;
    if (open.empty()) {
      // Swapping as a plain Value exchanges the contents alone. Document's own Swap takes another
      // Document and would exchange the allocators too.
      static_cast<RapidValue&>(*root).Swap(value);
      placed = root.get();
    } else if (open.back()->IsObject()) {
      RapidValue name(key->data(),
                      static_cast<rapidjson::SizeType>(key->size()), allocator);
      open.back()->AddMember(name, value, allocator);
      // AddMember moves name and value and leaves both null, so the placed child is looked up as
      // the last member. PushBack below does the same to value.
      placed = &(open.back()->MemberEnd() - 1)->value;
    } else {
      open.back()->PushBack(value, allocator);
      placed = &(*open.back())[open.back()->Size() - 1];
    }
    if (token.kind == TokenKind::kArrayBegin ||
        token.kind == TokenKind::kDictBegin) {
      open.push_back(placed);
    }
  }
  return root;
}

}  // namespace

// What the closures of all rows work on. The inputs are filled on first use and then kept; the
// results are emptied at the end of a repetition, so assigning a new one does not destroy an old
// one inside the timed step.
struct PeerBench::State {
  // The documents parsed once, for the operations that start from one.
  std::optional<Json> json;
  std::optional<Json> json_copy;
  std::unique_ptr<rapidjson::Document> rapid;
  std::unique_ptr<rapidjson::Document> rapid_copy;
  // The result of the repetition under way.
  std::optional<Json> json_result;
  std::unique_ptr<rapidjson::Document> rapid_result;
  std::string text_result;
  // Validators.
  std::optional<valijson::Schema> valijson_schema;
  std::unique_ptr<rapidjson::Document> rapid_schema_json;
  std::unique_ptr<rapidjson::SchemaDocument> rapid_schema;
};

PeerBench::PeerBench(const ShapeInput& input)
    : input_(input), state_(new State) {}

PeerBench::~PeerBench() = default;

bool PeerBench::Parsed() {
  State& s = *state_;
  if (s.json && s.rapid) return true;
  // Two parses of the same text give separate trees, so the IsEqual rows compare values and not a
  // DOM with itself. The first of each pair is the one walked against the tokens.
  s.json = NlohmannParse(input_.json);
  s.json_copy = NlohmannParse(input_.json);
  s.rapid = RapidParse(input_.json);
  s.rapid_copy = RapidParse(input_.json);
  if (!s.json || !s.json_copy || !s.rapid || !s.rapid_copy) {
    return WrongResult("a peer could not parse the JSON text");
  }
  if (!Matches(*s.json, input_.document) ||
      !Matches(static_cast<const RapidValue&>(*s.rapid), input_.document)) {
    return WrongResult("a peer's DOM does not hold the generated values");
  }
  return true;
}

// The closures refer to *state_ and to the input's document, not to anything local, so the rows
// stay usable after this function returns but not after this object is gone.
std::vector<Entry> PeerBench::Operations() {
  State& s = *state_;
  const Document& document = input_.document;
  std::vector<Entry> entries;
  auto add = [&](const char* operation, const char* who, Operation run,
                 std::vector<std::string> also = {}) {
    Entry entry{operation, who, std::move(run), false, {}};
    entry.also = std::move(also);
    entries.push_back(std::move(entry));
  };
  // Results that hold a document are kept until the finish step, so that
  // their heap can be measured, and checked in full once.
  auto first = std::make_shared<std::vector<bool>>();
  // Each row that checks once has its own slot number; two rows sharing one would leave the second
  // unchecked. Starting empty, once(3) grows the flags to four trues, answers true and clears flag
  // 3; the next once(3) answers false, while once(0) still answers true.
  auto once = [first](size_t slot) {
    if (first->size() <= slot) first->resize(slot + 1, true);
    const bool was = (*first)[slot];
    (*first)[slot] = false;
    return was;
  };

  add("Build", "nlohmann",
      {nullptr,
       [&s, &document] {
         s.json_result = NlohmannBuild(document);
         return true;
       },
       [&s, &document, once] {
         bool ok = !once(0) || Matches(*s.json_result, document) ||
                   WrongResult("nlohmann's built DOM differs");
         s.json_result.reset();
         return ok;
       },
       true});
  add("Build", "RapidJSON",
      {nullptr,
       [&s, &document] {
         s.rapid_result = RapidBuild(document);
         return true;
       },
       [&s, &document, once] {
         bool ok = !once(1) ||
                   Matches(static_cast<const RapidValue&>(*s.rapid_result),
                           document) ||
                   WrongResult("RapidJSON's built DOM differs");
         s.rapid_result.reset();
         return ok;
       },
       true});
  // The parse rows check against the generated tokens, not against another DOM from the same
  // parser, which would repeat the parser's mistake.
  add("Deserialize", "nlohmann parse",
      {nullptr,
       [this, &s] {
         s.json_result = NlohmannParse(input_.json);
         return s.json_result.has_value() ||
                WrongResult("nlohmann could not parse");
       },
       [&s, &document, once] {
         bool ok = !once(2) || Matches(*s.json_result, document) ||
                   WrongResult("nlohmann's parsed DOM differs");
         s.json_result.reset();
         return ok;
       },
       true},
      {"CreateFromText"});
  add("Deserialize", "RapidJSON parse (full precision)",
      {nullptr,
       [this, &s] {
         s.rapid_result = RapidParse(input_.json);
         return s.rapid_result != nullptr ||
                WrongResult("RapidJSON could not parse");
       },
       [&s, &document, once] {
         bool ok = !once(3) ||
                   Matches(static_cast<const RapidValue&>(*s.rapid_result),
                           document) ||
                   WrongResult("RapidJSON's parsed DOM differs");
         s.rapid_result.reset();
         return ok;
       },
       true},
      {"CreateFromText"});
  add("Serialize", "nlohmann dump",
      {[this] { return Parsed(); },
       [&s] {
         s.text_result = s.json->dump();
         return true;
       },
       [&s, once] {
         bool ok = true;
         if (once(4)) {
           std::optional<Json> back = NlohmannParse(s.text_result);
           ok = (back && *back == *s.json) ||
                WrongResult("nlohmann's dump does not read back");
         }
         // clear alone keeps the capacity. Asking for the buffer back as well lets the next
         // repetition start without one, so RapidJSON's row, which assigns into this string, pays
         // for its allocation each time.
         s.text_result.clear();
         s.text_result.shrink_to_fit();
         return ok;
       },
       false});
  add("Serialize", "RapidJSON Writer",
      {[this] { return Parsed(); },
       [&s] {
         rapidjson::StringBuffer buffer;
         rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
         if (!s.rapid->Accept(writer)) return WrongResult("Writer failed");
         // The copy into a std::string is timed too, so the row ends with the same kind of result
         // as dump.
         s.text_result.assign(buffer.GetString(), buffer.GetSize());
         return true;
       },
       [&s, once] {
         bool ok = true;
         if (once(5)) {
           std::unique_ptr<rapidjson::Document> back =
               RapidParse(s.text_result);
           ok = (back && *back == *s.rapid) ||
                WrongResult("RapidJSON's text does not read back");
         }
         s.text_result.clear();
         s.text_result.shrink_to_fit();
         return ok;
       },
       false});
  add("Validate", "valijson (nlohmann)",
      {[this] { return Parsed() && ValijsonReady(); },
       [&s] {
         valijson::Validator validator;
         valijson::adapters::NlohmannJsonAdapter target(*s.json);
         return validator.validate(*s.valijson_schema, target, nullptr) ||
                WrongResult("valijson rejected the document");
       },
       nullptr, false});
  add("Validate", "RapidJSON SchemaValidator",
      {[this] { return Parsed() && RapidSchemaReady(); },
       [&s] {
         // The validator keeps state from the walk it receives, so each repetition makes its own.
         // Accept feeds the DOM to it as events and answers false as soon as it refuses one.
         rapidjson::SchemaValidator validator(*s.rapid_schema);
         return (s.rapid->Accept(validator) && validator.IsValid()) ||
                WrongResult(
                    "RapidJSON's SchemaValidator rejected the document");
       },
       nullptr, false});
  add("Clone", "nlohmann copy",
      {[this] { return Parsed(); },
       [&s] {
         s.json_result = *s.json;
         return true;
       },
       [&s, once] {
         // Comparing with the source is enough, since Parsed has walked the source against the
         // tokens.
         bool ok = !once(6) || *s.json_result == *s.json ||
                   WrongResult("nlohmann's copy differs");
         s.json_result.reset();
         return ok;
       },
       true});
  add("Clone", "RapidJSON CopyFrom",
      {[this] { return Parsed(); },
       [&s] {
         s.rapid_result = std::make_unique<rapidjson::Document>();
         // The copy is built in the new document's allocator, so it stands apart from s.rapid and
         // its reset frees it completely.
         s.rapid_result->CopyFrom(*s.rapid, s.rapid_result->GetAllocator());
         return true;
       },
       [&s, once] {
         bool ok = !once(7) || *s.rapid_result == *s.rapid ||
                   WrongResult("RapidJSON's copy differs");
         s.rapid_result.reset();
         return ok;
       },
       true});
  add("IsEqual", "nlohmann ==",
      {[this, &s, once] {
         if (!Parsed()) return false;
         // The test below runs on the first repetition alone. It finds an == that answers true for
         // everything, which the timed step, comparing equal trees, could not notice.
         if (!once(8)) return true;
         std::optional<Json> other =
             NlohmannParse(input_.document.WithLastScalarChanged().ToJson());
         return (other && *other != *s.json) ||
                WrongResult("nlohmann == did not tell a changed last value");
       },
       [&s] {
         return *s.json == *s.json_copy ||
                WrongResult("nlohmann said two copies differ");
       },
       nullptr, false});
  add("IsEqual", "RapidJSON ==",
      {[this, &s, once] {
         if (!Parsed()) return false;
         if (!once(9)) return true;
         std::unique_ptr<rapidjson::Document> other =
             RapidParse(input_.document.WithLastScalarChanged().ToJson());
         return (other && *other != *s.rapid) ||
                WrongResult("RapidJSON == did not tell a changed last value");
       },
       [&s] {
         return *s.rapid == *s.rapid_copy ||
                WrongResult("RapidJSON said two copies differ");
       },
       nullptr, false});
  add("Release", "nlohmann destroy",
      {[this, &s] {
         s.json_result = NlohmannParse(input_.json);
         return s.json_result.has_value();
       },
       [&s] {
         s.json_result.reset();
         return true;
       },
       nullptr, false});
  add("Release", "RapidJSON destroy",
      {[this, &s] {
         s.rapid_result = RapidParse(input_.json);
         return s.rapid_result != nullptr;
       },
       [&s] {
         // The nodes lie in the document's pool allocator, so this frees blocks of memory rather
         // than value after value.
         s.rapid_result.reset();
         return true;
       },
       nullptr, false});
  return entries;
}

bool PeerBench::ValijsonReady() {
  State& s = *state_;
  if (s.valijson_schema) return true;
  std::optional<Json> schema_json = NlohmannParse(input_.schema.json);
  if (!schema_json) return WrongResult("the JSON Schema does not parse");
  s.valijson_schema.emplace();
  valijson::SchemaParser parser(valijson::SchemaParser::kDraft4);
  valijson::adapters::NlohmannJsonAdapter schema_adapter(*schema_json);
  parser.populateSchema(schema_adapter, *s.valijson_schema);
  // Each broken document must be refused with at least one error collected. This happens ahead of
  // the timing, so a schema that lets everything through does not produce a figure.
  for (const BrokenDocument& broken : input_.broken) {
    std::optional<Json> json = NlohmannParse(broken.document.ToJson());
    valijson::Validator validator;
    valijson::ValidationResults results;
    if (!json) return WrongResult("a broken document does not parse");
    valijson::adapters::NlohmannJsonAdapter target(*json);
    if (validator.validate(*s.valijson_schema, target, &results) ||
        results.numErrors() == 0) {
      return WrongResult("valijson did not reject " + broken.what);
    }
  }
  return true;
}

bool PeerBench::RapidSchemaReady() {
  State& s = *state_;
  if (s.rapid_schema) return true;
  s.rapid_schema_json = RapidParse(input_.schema.json);
  if (!s.rapid_schema_json)
    return WrongResult("the JSON Schema does not parse");
  s.rapid_schema =
      std::make_unique<rapidjson::SchemaDocument>(*s.rapid_schema_json);
  for (const BrokenDocument& broken : input_.broken) {
    std::unique_ptr<rapidjson::Document> json =
        RapidParse(broken.document.ToJson());
    if (!json) return WrongResult("a broken document does not parse");
    rapidjson::SchemaValidator validator(*s.rapid_schema);
    // The answer of Accept is not needed: IsValid tells whether a violation was met, also when the
    // walk stopped early.
    json->Accept(validator);
    if (validator.IsValid()) {
      return WrongResult("RapidJSON's SchemaValidator did not reject " +
                         broken.what);
    }
  }
  return true;
}

}  // namespace bench
