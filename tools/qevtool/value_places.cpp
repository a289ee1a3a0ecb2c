#include "value_places.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace qevtool {

ValuePlace::ValuePlace(Shape shape, size_t offset)
    : offset_(offset), shape_(shape) {
  if (shape != Shape::kScalar) inside_ = std::make_unique<Inside>();
}

const std::vector<ValuePlace>& ValuePlace::elements() const {
  static const std::vector<ValuePlace> kNone;
  return shape_ == Shape::kArray ? inside_->elements : kNone;
}

const std::vector<PlacedMember>& ValuePlace::members() const {
  static const std::vector<PlacedMember> kNone;
  return shape_ == Shape::kDict ? inside_->members : kNone;
}

const PlacedMember* ValuePlace::Find(std::string_view key) const {
  const std::vector<PlacedMember>& all = members();
  auto found = std::lower_bound(
      all.begin(), all.end(), key,
      [](const PlacedMember& member, std::string_view k) {
        return member.key < k;
      });
  if (found == all.end() || found->key != key) return nullptr;
  return &*found;
}

// --- Building -------------------------------------------------------------

void PlaceBuilder::Scalar(size_t offset) {
  Add(ValuePlace(ValuePlace::Shape::kScalar, offset));
}

void PlaceBuilder::Open(size_t offset, ValuePlace::Shape shape) {
  assert(shape != ValuePlace::Shape::kScalar);
  open_.emplace_back(shape, offset);
  keys_.emplace_back();
}

void PlaceBuilder::Close() {
  assert(!open_.empty());
  ValuePlace place = std::move(open_.back());
  open_.pop_back();
  keys_.pop_back();
  if (place.shape_ == ValuePlace::Shape::kDict) {
    // Sorted by key, the last of a repeated key kept.
    std::vector<PlacedMember>& members = place.inside_->members;
    std::stable_sort(members.begin(), members.end(),
                     [](const PlacedMember& a, const PlacedMember& b) {
                       return a.key < b.key;
                     });
    std::vector<PlacedMember> unique;
    unique.reserve(members.size());
    for (PlacedMember& member : members) {
      if (!unique.empty() && unique.back().key == member.key) {
        unique.back() = std::move(member);
      } else {
        unique.push_back(std::move(member));
      }
    }
    members = std::move(unique);
  }
  Add(std::move(place));
}

void PlaceBuilder::Key(size_t offset, std::string key) {
  assert(!open_.empty());
  keys_.back().key = std::move(key);
  keys_.back().key_offset = offset;
}

void PlaceBuilder::Add(ValuePlace place) {
  if (open_.empty()) {
    roots_.push_back(std::move(place));
    return;
  }
  ValuePlace& parent = open_.back();
  if (parent.shape_ == ValuePlace::Shape::kArray) {
    parent.inside_->elements.push_back(std::move(place));
    return;
  }
  PlacedMember member = std::move(keys_.back());
  keys_.back() = PlacedMember();
  member.value = std::move(place);
  parent.inside_->members.push_back(std::move(member));
}

std::vector<ValuePlace> PlaceBuilder::Take() {
  open_.clear();
  keys_.clear();
  return std::move(roots_);
}

// --- TypeA ----------------------------------------------------------------

namespace {

// The white space the TypeA reader collapses to a space.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads the values of a TypeA body as the module's reader delimits them:
// every value is its opening byte, its content and its closing byte, a
// backslash escapes the next byte (or, before a digit, three bytes), and
// white space stands between values.
class TypeAScan {
 public:
  TypeAScan(std::string_view bytes, PlaceBuilder* builder)
      : bytes_(bytes), builder_(builder) {}

  // The object whose header begins at `start`; false when the bytes end
  // or do not read as a value.
  bool Object(size_t start) {
    pos_ = start;
    SkipSpaces();
    while (pos_ < bytes_.size() && bytes_[pos_] != ' ') ++pos_;  // header
    return Value();
  }

 private:
  // Moves past white space.
  void SkipSpaces() {
    while (pos_ < bytes_.size() && IsSpace(bytes_[pos_])) ++pos_;
  }

  // The next content byte up to `close`, unescaped; false at `close` (or
  // the end). White space reads as a space, as the reader collapses it.
  bool Next(char close, char* c) {
    if (pos_ >= bytes_.size()) return false;
    char byte = bytes_[pos_++];
    if (byte == '\\' && pos_ < bytes_.size()) {
      const char escaped = bytes_[pos_++];
      if (escaped >= '0' && escaped <= '9') {
        int value = escaped - '0';
        for (int i = 0; i < 2 && pos_ < bytes_.size(); ++i) {
          value = value * 8 + (bytes_[pos_++] - '0');
        }
        *c = static_cast<char>(value & 0xFF);
        return true;
      }
      switch (escaped) {
        case 'n': *c = '\n'; break;
        case 'r': *c = '\r'; break;
        case 't': *c = '\t'; break;
        default: *c = escaped; break;
      }
      return true;
    }
    if (IsSpace(byte)) byte = ' ';
    if (byte == close) return false;
    *c = byte;
    return true;
  }

  // Skips a scalar's content and its closing byte.
  void SkipTo(char close) {
    char c;
    while (pos_ < bytes_.size() && Next(close, &c)) {
    }
  }

  // Records the value that follows (after white space) and moves past it;
  // false when the bytes end first or begin no value.
  // Skips binary data after its '{': the type name and the byte count are
  // objects of their own (a '}' in the name is not escaped), then the
  // digits up to the '}'.
  void SkipBinData() {
    for (const char open : {'"', '#'}) {
      SkipSpaces();
      if (pos_ < bytes_.size() && bytes_[pos_] == open) {
        ++pos_;
        SkipTo(open == '"' ? '"' : ' ');
      }
    }
    SkipTo('}');
  }

  bool Value() {
    SkipSpaces();
    if (pos_ >= bytes_.size()) return false;
    const size_t start = pos_;
    const char open = bytes_[pos_++];
    switch (open) {
      case '#':
      case '$':
        builder_->Scalar(start);
        SkipTo(' ');
        return true;
      case '"':
      case '`':
        builder_->Scalar(start);
        SkipTo(open);
        return true;
      case '{':
        builder_->Scalar(start);
        SkipBinData();
        return true;
      case '[':
        return Container(start, ValuePlace::Shape::kArray, ']');
      case '<':
        return Container(start, ValuePlace::Shape::kDict, '>');
      default:
        return false;
    }
  }

  // The members of the array or dictionary opened at `start`, up to its
  // `close`; false as Value.
  bool Container(size_t start, ValuePlace::Shape shape, char close) {
    builder_->Open(start, shape);
    for (;;) {
      SkipSpaces();
      if (pos_ >= bytes_.size()) return false;
      if (bytes_[pos_] == close) {
        ++pos_;
        builder_->Close();
        return true;
      }
      if (shape == ValuePlace::Shape::kDict) {
        if (bytes_[pos_] != '"') return false;
        const size_t key_start = pos_++;
        std::string key;
        char c;
        while (pos_ < bytes_.size() && Next('"', &c)) key.push_back(c);
        // A string ends at its first zero byte, and so does its key.
        key.resize(std::min(key.size(), key.find('\0')));
        builder_->Key(key_start, std::move(key));
      }
      if (!Value()) return false;
    }
  }

  std::string_view bytes_;
  PlaceBuilder* builder_;
  size_t pos_ = 0;
};

}  // namespace

void ScanTypeAPlaces(std::string_view bytes, const std::vector<size_t>& starts,
                     PlaceBuilder* builder) {
  TypeAScan scan(bytes, builder);
  for (size_t start : starts) {
    if (!scan.Object(start)) return;
  }
}

// --- Messages -------------------------------------------------------------

namespace {

// Moves *text past `prefix` when it begins with it.
bool Consume(std::string_view* text, std::string_view prefix) {
  if (text->substr(0, prefix.size()) != prefix) return false;
  text->remove_prefix(prefix.size());
  return true;
}

// The member tags of "NAME (TAG, type != T): ", with what they lead to.
struct MemberTag {
  std::string_view tag;
  MessageStep::Kind kind;
};
constexpr MemberTag kMemberTags[] = {
    {" (required, type != ", MessageStep::Kind::kMember},
    {" (optional, type != ", MessageStep::Kind::kMember},
    {" (value, type != ", MessageStep::Kind::kMember},
    {" (key, type != ", MessageStep::Kind::kKey},
};

// "T): rest" after a tag: the rest, past the first "): ".
bool AfterTypeName(std::string_view* text) {
  const size_t end = text->find("): ");
  if (end == std::string_view::npos) return false;
  text->remove_prefix(end + 3);
  return true;
}

}  // namespace

namespace {

// "NAME (TAG, type != T): rest" at the start of `message`: the first NAME
// that is a key of `place` when `place` is a dictionary, else the text
// before the first tag. Answers false when there is none.
bool MemberStep(const ValuePlace* place, std::string_view message,
                MessageStep* step) {
  const bool match_keys =
      place != nullptr && place->shape() == ValuePlace::Shape::kDict;
  for (size_t at = message.find(" ("); at != std::string_view::npos;
       at = message.find(" (", at + 1)) {
    for (const MemberTag& tag : kMemberTags) {
      if (message.substr(at, tag.tag.size()) != tag.tag) continue;
      const std::string_view name = message.substr(0, at);
      if (match_keys && place->Find(name) == nullptr) continue;
      std::string_view after = message.substr(at + tag.tag.size());
      if (!AfterTypeName(&after)) continue;
      step->kind = tag.kind;
      step->name = std::string(name);
      step->rest = after;
      return true;
    }
  }
  return false;
}

}  // namespace

MessageStep FirstStep(const ValuePlace* place, std::string_view message) {
  MessageStep step;
  step.rest = message;
  // At a dictionary its keys come first: a key may read "[0]: x" or
  // "Trying x".
  const bool at_dict =
      place != nullptr && place->shape() == ValuePlace::Shape::kDict;
  if (at_dict && MemberStep(place, message, &step)) return step;
  std::string_view rest = message;
  if (Consume(&rest, "Not a valid union type: ")) {
    step.kind = MessageStep::Kind::kUnion;
    step.rest = rest;
    return step;
  }
  for (std::string_view prefix : {std::string_view("Trying "),
                                  std::string_view("Failed intersection type ")}) {
    std::string_view after = message;
    if (!Consume(&after, prefix)) continue;
    const size_t end = after.find(": ");
    if (end == std::string_view::npos) continue;
    step.kind = MessageStep::Kind::kAlternative;
    step.name = std::string(after.substr(0, end));
    step.rest = after.substr(end + 2);
    return step;
  }
  if (at_dict) return step;
  if (!message.empty() && message[0] == '[') {
    size_t i = 1;
    size_t index = 0;
    while (i < message.size() && message[i] >= '0' && message[i] <= '9') {
      index = index * 10 + static_cast<size_t>(message[i] - '0');
      ++i;
    }
    if (i > 1 && message.substr(i, 3) == "]: ") {
      step.kind = MessageStep::Kind::kElement;
      step.index = index;
      step.rest = message.substr(i + 3);
      return step;
    }
  }
  if (place == nullptr) MemberStep(nullptr, message, &step);
  return step;
}

MessagePlace LocateMessage(const ValuePlace& root, std::string_view message) {
  const ValuePlace* place = &root;
  MessagePlace located;
  located.offset = root.offset();
  auto add_key = [&](const std::string& key) {
    located.path += located.path.empty() ? key : "." + key;
  };
  for (;;) {
    const MessageStep step = FirstStep(place, message);
    switch (step.kind) {
      case MessageStep::Kind::kNone: {
        std::string_view rest = step.rest;
        if (place->shape() == ValuePlace::Shape::kDict &&
            Consume(&rest, "Unknown member ")) {
          if (const PlacedMember* member = place->Find(rest)) {
            add_key(member->key);
            located.offset = member->key_offset;
          }
        }
        return located;
      }
      case MessageStep::Kind::kUnion:
      case MessageStep::Kind::kAlternative:
        break;
      case MessageStep::Kind::kElement:
        if (place->shape() != ValuePlace::Shape::kArray ||
            step.index >= place->elements().size()) {
          return located;
        }
        place = &place->elements()[step.index];
        located.path += "[" + std::to_string(step.index) + "]";
        located.offset = place->offset();
        break;
      case MessageStep::Kind::kMember:
      case MessageStep::Kind::kKey: {
        const PlacedMember* member =
            place->shape() == ValuePlace::Shape::kDict ? place->Find(step.name)
                                                     : nullptr;
        if (member == nullptr) return located;
        add_key(member->key);
        if (step.kind == MessageStep::Kind::kKey) {
          // The rest is about the key, a string with no places inside.
          located.offset = member->key_offset;
          return located;
        }
        place = &member->value;
        located.offset = place->offset();
        break;
      }
    }
    message = step.rest;
  }
}

}  // namespace qevtool
