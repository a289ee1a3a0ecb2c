#include "json_conversion.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "data_error.h"
#include "syntax_diagnosis.h"

namespace qevtool {
namespace {

using Json = nlohmann::json;

// An iterator over the JSON bytes that notes in *taken how far the reader
// has read (the offset after the last byte it took), so that each event of
// the reader knows where its token ends.
class TakingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TakingIterator(const char* at, const char* begin, size_t* taken)
      : at_(at), begin_(begin), taken_(taken) {}
  reference operator*() const {
    *taken_ = static_cast<size_t>(at_ - begin_) + 1;
    return *at_;
  }
  TakingIterator& operator++() {
    ++at_;
    return *this;
  }
  TakingIterator operator++(int) {
    TakingIterator before = *this;
    ++at_;
    return before;
  }
  bool operator==(const TakingIterator& other) const {
    return at_ == other.at_;
  }
  bool operator!=(const TakingIterator& other) const {
    return at_ != other.at_;
  }

 private:
  const char* at_;
  const char* begin_;
  size_t* taken_;
};

// The bytes a JSON number is written with.
bool IsNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' ||
         c == 'e' || c == 'E';
}

// Builds the objects while the JSON is read, without a JSON tree between.
// Reads the bytes [first, last) of `json`; offsets are those of `json`.
class ObjectBuilder : public nlohmann::json_sax<Json> {
 public:
  ObjectBuilder(Session& session, std::string_view json, size_t first,
                size_t last, const std::string& name, PlaceBuilder* places)
      : session_(session),
        json_(json),
        first_(first),
        last_(last),
        name_(name),
        places_(places) {}

  // Reads the document; Take answers the result.
  void Parse() {
    const char* begin = json_.data();
    TakingIterator from(begin + first_, begin, &taken_);
    TakingIterator to(begin + last_, begin, &taken_);
    Json::sax_parse(from, to, this, nlohmann::detail::input_format_t::json,
                    true, false);
  }

  // The object read, or the error. The JSON reader takes a zero byte for
  // the end of its input, so a document it read whole may still have one
  // after it: a syntax error there, as anywhere outside a string (inside
  // one the reader refuses the byte itself).
  Object Take() {
    if (!error_ && !syntax_error_) {
      const size_t zero = FindZeroByte(json_.substr(first_, last_ - first_));
      if (zero != std::string_view::npos) FailAtZeroByte(first_ + zero);
    }
    if (syntax_error_) throw SyntaxError(*syntax_error_);
    if (error_) throw DataError(*error_);
    return std::move(root_);
  }

  bool null() override {
    return Fail("null " + PointerAt() + " has no property-object form");
  }
  bool boolean(bool value) override {
    if (places_ != nullptr) places_->Scalar(taken_ - (value ? 4 : 5));
    return Add(session_.NewString(value ? "true" : "false"));
  }
  bool number_integer(number_integer_t value) override {
    PlaceNumber();
    return Add(session_.NewNumber(static_cast<double>(value)));
  }
  bool number_unsigned(number_unsigned_t value) override {
    PlaceNumber();
    return Add(session_.NewNumber(static_cast<double>(value)));
  }
  bool number_float(number_float_t value, const string_t&) override {
    PlaceNumber();
    return Add(session_.NewNumber(value));
  }
  bool string(string_t& value) override {
    if (value.find('\0') != string_t::npos) {
      return Fail("the string " + PointerAt() +
                  " holds a zero byte (\\u0000), which strings cannot hold");
    }
    if (places_ != nullptr) places_->Scalar(StringStart());
    return Add(session_.NewString(value));
  }
  bool binary(binary_t&) override {
    return Fail("binary " + PointerAt() + " has no property-object form");
  }
  bool start_object(std::size_t) override {
    return Open(session_.NewDict(), true);
  }
  bool key(string_t& key) override {
    if (key.find('\0') != string_t::npos) {
      frames_.back().key = key;
      return Fail("the key " + PointerAt() +
                  " holds a zero byte (\\u0000), which keys cannot hold");
    }
    if (places_ != nullptr) places_->Key(StringStart(), key);
    frames_.back().key = std::move(key);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    return Open(session_.NewArray(), false);
  }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& failure) override {
    // "[json.exception.parse_error.101] parse error at line 1, column 4:
    // syntax error while parsing value - invalid literal; last read: 'nul'"
    std::string reason = failure.what();
    const size_t close = reason.find("] ");
    if (close != std::string::npos) reason.erase(0, close + 2);
    const size_t colon = reason.find(": ");
    if (reason.compare(0, 12, "parse error ") == 0 &&
        colon != std::string::npos) {
      reason.erase(0, colon + 2);
    }
    if (reason.compare(0, 13, "syntax error ") == 0) reason.erase(0, 13);
    // `position` counts the bytes read; the last one read is the culprit.
    position += first_;
    const size_t offset = position > last_    ? last_
                          : position > first_ ? position - 1
                                              : first_;
    // The reader's "end of input" before the end is a zero byte.
    if (offset < last_ && json_[offset] == '\0' &&
        reason.find("end of input") != std::string::npos) {
      return FailAtZeroByte(offset);
    }
    SyntaxDiagnosis diagnosis;
    diagnosis.reason = reason;
    diagnosis.offset = offset;
    if (diagnosis.offset == last_) {
      while (diagnosis.offset > first_ &&
             IsJsonSpace(json_[diagnosis.offset - 1])) {
        --diagnosis.offset;
      }
    }
    syntax_error_ = SyntaxDiagnostic(name_, json_, diagnosis);
    return false;
  }

 private:
  struct Frame {
    Object container;
    bool is_dict;
    std::string key;   // the key of the member being read
    size_t count = 0;  // array elements so far
  };

  static bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  }

  // The first byte of the number just read: the reader has taken the byte
  // after it too, unless the input ended.
  void PlaceNumber() {
    if (places_ == nullptr) return;
    size_t end = taken_;
    if (end > first_ && !IsNumberByte(json_[end - 1])) --end;
    size_t start = end;
    while (start > first_ && IsNumberByte(json_[start - 1])) --start;
    places_->Scalar(start);
  }

  // The opening quote of the string just read, whose closing quote is the
  // last byte taken: the nearest quote before it that no backslash escapes.
  size_t StringStart() const {
    size_t at = taken_ - 1;
    while (at > first_) {
      --at;
      if (json_[at] != '"') continue;
      size_t backslashes = 0;
      while (at - backslashes > first_ && json_[at - backslashes - 1] == '\\') {
        ++backslashes;
      }
      if (backslashes % 2 == 0) return at;
    }
    return at;
  }

  // "at JSON pointer \"/a/0\"" for the value being read.
  std::string PointerAt() const {
    // For {"a":[true,null]} the null gives /a/1: the key in the outer frame, then the array's
    // count of one finished element.
    std::string pointer;
    for (const Frame& frame : frames_) {
      pointer += '/';
      if (!frame.is_dict) {
        // An open container inside is already counted.
        const bool inner = &frame != &frames_.back();
        // In [[1,null]] the outer array counted the inner one when it opened, so 1 - 1 gives index
        // 0 and the null is at /0/1.
        pointer += std::to_string(frame.count - (inner ? 1 : 0));
        continue;
      }
      for (char c : frame.key) {
        if (c == '~') {
          pointer += "~0";
        } else if (c == '/') {
          pointer += "~1";
        } else if (c == '\0') {
          pointer += "\\u0000";
        } else {
          pointer += c;
        }
      }
    }
    return "at JSON pointer \"" + pointer + "\"";
  }

  // A syntax error at the zero byte at `offset`, outside a string.
  bool FailAtZeroByte(size_t offset) {
    SyntaxDiagnosis diagnosis;
    diagnosis.offset = offset;
    diagnosis.reason = "zero byte outside a string";
    syntax_error_ = SyntaxDiagnostic(name_, json_, diagnosis);
    return false;
  }

  // Keeps the first error; the false is passed on to the parser to stop it.
  bool Fail(std::string message) {
    if (!error_) error_ = std::move(message);
    return false;
  }

  // With no container open, the value is the root. An array's count rises only after the append,
  // so until then it is the index of the value being read.
  bool Add(Object value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& frame = frames_.back();
    if (frame.is_dict) {
      session_.Put(frame.container.get(), frame.key, value.get());
    } else {
      session_.Append(frame.container.get(), value.get());
      ++frame.count;
    }
    return true;
  }

  bool Open(Object container, bool is_dict) {
    if (frames_.size() >= static_cast<size_t>(kMaxJsonDepth)) {
      return Fail("nesting deeper than " + std::to_string(kMaxJsonDepth) +
                  " levels " + PointerAt());
    }
    if (places_ != nullptr) {
      places_->Open(taken_ - 1, is_dict ? ValuePlace::Shape::kDict
                                        : ValuePlace::Shape::kArray);
    }
    QEVContainer handle = container.get();
    // The parent holds it from now on; the frame keeps a reference too.
    if (!Add(Hold(handle))) return false;
    frames_.push_back(Frame{std::move(container), is_dict, {}, 0});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    if (places_ != nullptr) places_->Close();
    return true;
  }

  Session& session_;
  std::string_view json_;
  size_t first_;
  size_t last_;
  const std::string& name_;
  PlaceBuilder* places_;  // may be null
  size_t taken_ = 0;
  std::vector<Frame> frames_;
  Object root_;
  std::optional<std::string> error_;
  std::optional<Diagnostic> syntax_error_;
};

// The byte strings of our side as JSON strings.
class JsonWriter {
 public:
  explicit JsonWriter(Session& session) : session_(session) {}

  // The members of a JSON object, in their order.
  using Members = nlohmann::ordered_json::object_t::Container;

  nlohmann::ordered_json Value(QEVContainer object, const ValuePath& path) {
    switch (session_.KindOf(object)) {
      case Kind::kDict: {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        // A dictionary's keys are unique: each member is appended, in the
        // dictionary's order, without the search for the key that
        // ordered_json's own insertions make (quadratic in the keys).
        Members& members = static_cast<Members&>(
            out.get_ref<nlohmann::ordered_json::object_t&>());
        session_.ForEachEntry(object, [&](const char* key, QEVContainer value) {
          const ValuePath member = path.Key(key);
          if (!IsValidUtf8(key)) {
            throw DataError("the key " + member.At() +
                            " is not UTF-8, which JSON keys must be");
          }
          assert(members.empty() || members.back().first != key);
          members.emplace_back(key, Value(value, member));
        });
        return out;
      }
      case Kind::kArray: {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        const uint32_t count = session_.Count(object);
        for (uint32_t i = 0; i < count; ++i) {
          out.push_back(Value(session_.At(object, i), path.Index(i)));
        }
        return out;
      }
      case Kind::kString: {
        std::string text = session_.String(object);
        if (!IsValidUtf8(text)) {
          throw DataError("the string " + path.At() +
                          " is not UTF-8, which JSON strings must be");
        }
        return text;
      }
      case Kind::kNumber: {
        const double value = session_.Number(object);
        if (!std::isfinite(value)) {
          throw DataError("the number " + path.At() +
                          " is infinite or NaN, which JSON has no form for");
        }
        // Whole numbers that a double holds exactly print without a point.
        constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
        if (value == std::trunc(value) && std::fabs(value) <= kExactIntegers &&
            !(value == 0 && std::signbit(value))) {
          return static_cast<int64_t>(value);
        }
        return value;
      }
      case Kind::kUnicodeString:
        return NoForm("a Unicode string", path);
      case Kind::kBinData:
        return NoForm("binary data", path);
      case Kind::kRawPointer:
        return NoForm("a raw pointer", path);
      case Kind::kNone:
        return NoForm("an empty array slot", path);
      case Kind::kOther:
        break;
    }
    return NoForm("an object of unknown kind", path);
  }

 private:
  [[noreturn]] static nlohmann::ordered_json NoForm(const char* what,
                                                    const ValuePath& path) {
    throw DataError(std::string(what) + " " + path.At() +
                    " has no JSON form");
  }

  Session& session_;
};

}  // namespace

Object JsonToObject(Session& session, std::string_view json,
                    const std::string& name, PlaceBuilder* places) {
  ObjectBuilder builder(session, json, 0, json.size(), name, places);
  builder.Parse();
  return builder.Take();
}

std::vector<Object> JsonLinesToObjects(Session& session, std::string_view json,
                                       const std::string& name,
                                       PlaceBuilder* places) {
  std::vector<Object> objects;
  size_t first = 0;
  while (first < json.size()) {
    size_t last = json.find('\n', first);
    if (last == std::string_view::npos) last = json.size();
    size_t i = first;
    while (i < last && (json[i] == ' ' || json[i] == '\t' || json[i] == '\r')) {
      ++i;
    }
    if (i < last) {
      ObjectBuilder builder(session, json, first, last, name, places);
      builder.Parse();
      objects.push_back(builder.Take());
    }
    first = last + 1;
  }
  return objects;
}

std::string ObjectToJson(Session& session, QEVContainer object) {
  return JsonWriter(session).Value(object, TopLevel()).dump(2) + "\n";
}

std::string ObjectsToJson(Session& session,
                          const std::vector<QEVContainer>& objects) {
  if (objects.size() == 1) return ObjectToJson(session, objects[0]);
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  JsonWriter writer(session);
  for (size_t i = 0; i < objects.size(); ++i) {
    try {
      array.push_back(writer.Value(objects[i], TopLevel()));
    } catch (const DataError& error) {
      throw DataError("object " + std::to_string(i + 1) + ": " + error.what());
    }
  }
  return array.dump(2) + "\n";
}

std::string ObjectToJsonLine(Session& session, QEVContainer object) {
  return JsonWriter(session).Value(object, TopLevel()).dump() + "\n";
}

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p++;
    if (lead < 0x80) continue;
    int more;
    uint32_t code;
    // The smallest code point that needs this many bytes, so overlong forms fail: C0 80 decodes to
    // 0, below 0x80.
    uint32_t least;
    if ((lead & 0xE0) == 0xC0) {
      more = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (end - p < more) return false;
    // Each following byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
      code = code << 6 | (*p & 0x3F);
    }
    // Surrogates are refused even when well formed as bytes: ED A0 80 decodes to 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
  }
  return true;
}

}  // namespace qevtool
