#include "json_conversion.h"

#include <cassert>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "data_error.h"
#include "syntax_diagnosis.h"

namespace qevtool {
namespace {

using Json = nlohmann::json;

// Builds the objects while the JSON is read, without a JSON tree between.
class ObjectBuilder : public nlohmann::json_sax<Json> {
 public:
  ObjectBuilder(Session& session, std::string_view json,
                const std::string& name)
      : session_(session), json_(json), name_(name) {}

  // The object read, or the error. The JSON reader takes a zero byte for
  // the end of its input, so a document it read whole may still have one
  // after it: a syntax error there, as anywhere outside a string (inside
  // one the reader refuses the byte itself).
  Object Take() {
    if (!error_) {
      const size_t zero = FindZeroByte(json_);
      if (zero != std::string_view::npos) FailAtZeroByte(zero);
    }
    if (syntax_error_) throw SyntaxError(*error_);
    if (error_) throw DataError(*error_);
    return std::move(root_);
  }

  bool null() override {
    return Fail("null " + PointerAt() + " has no property-object form");
  }
  bool boolean(bool value) override {
    return Add(session_.NewString(value ? "true" : "false"));
  }
  bool number_integer(number_integer_t value) override {
    return Add(session_.NewNumber(static_cast<double>(value)));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Add(session_.NewNumber(static_cast<double>(value)));
  }
  bool number_float(number_float_t value, const string_t&) override {
    return Add(session_.NewNumber(value));
  }
  bool string(string_t& value) override {
    if (value.find('\0') != string_t::npos) {
      return Fail("the string " + PointerAt() +
                  " holds a zero byte (\\u0000), which strings cannot hold");
    }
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
    const size_t offset = position > json_.size() ? json_.size()
                          : position > 0          ? position - 1
                                                  : 0;
    // The reader's "end of input" before the end is a zero byte.
    if (offset < json_.size() && json_[offset] == '\0' &&
        reason.find("end of input") != std::string::npos) {
      return FailAtZeroByte(offset);
    }
    SyntaxDiagnosis diagnosis;
    diagnosis.reason = reason;
    diagnosis.offset = offset;
    if (diagnosis.offset == json_.size()) {
      while (diagnosis.offset > 0 &&
             IsJsonSpace(json_[diagnosis.offset - 1])) {
        --diagnosis.offset;
      }
    }
    error_ = FormatSyntaxError(name_, json_, diagnosis);
    syntax_error_ = true;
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

  // "at JSON pointer \"/a/0\"" for the value being read.
  std::string PointerAt() const {
    std::string pointer;
    for (const Frame& frame : frames_) {
      pointer += '/';
      if (!frame.is_dict) {
        // An open container inside is already counted.
        const bool inner = &frame != &frames_.back();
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
    error_ = FormatSyntaxError(name_, json_, diagnosis);
    syntax_error_ = true;
    return false;
  }

  bool Fail(std::string message) {
    if (!error_) error_ = std::move(message);
    return false;
  }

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
    QEVContainer handle = container.get();
    // The parent holds it from now on; the frame keeps a reference too.
    if (!Add(Hold(handle))) return false;
    frames_.push_back(Frame{std::move(container), is_dict, {}, 0});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    return true;
  }

  Session& session_;
  std::string_view json_;
  const std::string& name_;
  std::vector<Frame> frames_;
  Object root_;
  std::optional<std::string> error_;
  bool syntax_error_ = false;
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
                    const std::string& name) {
  ObjectBuilder builder(session, json, name);
  Json::sax_parse(json.begin(), json.end(), &builder,
                  nlohmann::detail::input_format_t::json, true, false);
  return builder.Take();
}

std::string ObjectToJson(Session& session, QEVContainer object) {
  return JsonWriter(session).Value(object, TopLevel()).dump(2) + "\n";
}

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p++;
    if (lead < 0x80) continue;
    int more;
    uint32_t code;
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
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
      code = code << 6 | (*p & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
  }
  return true;
}

}  // namespace qevtool
