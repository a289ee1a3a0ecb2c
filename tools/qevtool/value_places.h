// Where each value of an input file stands, so that a message about a value
// can name its line and column.
//
// One scan of the input records the first byte of every value and every
// dictionary key: the create-from-text texts through the client's
// SyntaxScan (the scan that also diagnoses syntax errors), JSON through the
// JSON reader's own events (json_conversion.h), TypeA streams with
// ScanTypeAPlaces once the module has read them. LocateMessage then follows
// a validator message's prefixes ("age (required, type != Age):", "[2]:",
// "Trying X:") down the recorded tree. Plain data; not thread-safe.
#ifndef QEV_TOOLS_QEVTOOL_VALUE_PLACES_H_
#define QEV_TOOLS_QEVTOOL_VALUE_PLACES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qevtool {

struct PlacedMember;

// One value: where it begins and, for a container, where its members do.
// A scalar holds its offset, its shape and a null pointer, so that a file of
// millions of numbers does not pay two empty vectors for each.
class ValuePlace {
 public:
  enum class Shape : uint8_t { kScalar, kArray, kDict };

  ValuePlace() = default;
  ValuePlace(Shape shape, size_t offset);

  Shape shape() const { return shape_; }
  size_t offset() const { return offset_; }  // the value's first byte ('<'
                                             // or '[' of a container)
  // kArray: the elements in index order; empty for the other shapes.
  const std::vector<ValuePlace>& elements() const;
  // kDict: the members sorted by key, one per key (the last one given, as
  // the dictionaries keep it); empty for the other shapes.
  const std::vector<PlacedMember>& members() const;

  // The member of that key, or null.
  const PlacedMember* Find(std::string_view key) const;

 private:
  friend class PlaceBuilder;
  struct Inside;

  size_t offset_ = 0;
  Shape shape_ = Shape::kScalar;
  std::unique_ptr<Inside> inside_;  // containers only
};

struct PlacedMember {
  std::string key;
  size_t key_offset = 0;
  ValuePlace value;
};

struct ValuePlace::Inside {
  std::vector<ValuePlace> elements;
  std::vector<PlacedMember> members;
};

// Builds the places of a file's values, one tree per top-level value, from
// the calls of a scan in text order. The calls of a scan that met an error
// may stop anywhere: Take answers what was complete.
class PlaceBuilder {
 public:
  void Scalar(size_t offset);
  void Open(size_t offset, ValuePlace::Shape shape);
  void Close();
  // The key of the dictionary open last; its value comes next.
  void Key(size_t offset, std::string key);

  // The top-level values recorded so far, in order.
  std::vector<ValuePlace> Take();

 private:
  void Add(ValuePlace place);

  std::vector<ValuePlace> open_;  // innermost last
  std::vector<PlacedMember> keys_;  // the key pending in each open dict
  std::vector<ValuePlace> roots_;
};

// Adds to `builder` the places of the objects of a TypeA stream that begin
// (with their headers) at `starts`. The module has read the stream, so it
// is well formed; a malformed part ends the scan there without reading past
// the bytes.
void ScanTypeAPlaces(std::string_view bytes, const std::vector<size_t>& starts,
                     PlaceBuilder* builder);

// The value a validator message is about: where it begins, and its path in
// the form of a deep-get path ("tags[1].name"; empty for the top level).
struct MessagePlace {
  size_t offset = 0;
  std::string path;
};

// Follows the message's prefixes from `root`: "[N]:" to element N,
// "NAME (required|optional|value, type != T):" to the member NAME, "NAME
// (key, type != T):" to the key NAME itself, through the union and
// intersection prefixes ("Not a valid union type:", "Trying T:", "Failed
// intersection type T:"), and stops at the first that does not match the
// tree. "Unknown member NAME" stands at NAME's key; every other message
// (among them "Missing required member NAME") at the value reached, a
// dictionary at its '<'.
MessagePlace LocateMessage(const ValuePlace& root, std::string_view message);

// One step of a message's path: the prefix, what it leads to, and the rest
// of the message after it. Shared by LocateMessage and the schema faults
// (schema_faults.h), which read the same prefixes.
struct MessageStep {
  enum class Kind {
    kNone,          // no prefix: `rest` is the message itself
    kElement,       // "[N]:"
    kMember,        // "NAME (required|optional|value, type != T):"
    kKey,           // "NAME (key, type != T):"
    kUnion,         // "Not a valid union type:"
    kAlternative,   // "Trying T:" or "Failed intersection type T:"
  };
  Kind kind = Kind::kNone;
  size_t index = 0;      // kElement
  std::string name;      // kMember, kKey: the member; kAlternative: T
  std::string_view rest;
};

// The first step of `message` at `place`: at a dictionary, members are
// matched against the keys it holds (so names with spaces, parentheses or
// a leading "[N]:" are found), and there is no element step. `place` may
// be null: then the first tag ends the member's name.
MessageStep FirstStep(const ValuePlace* place, std::string_view message);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_VALUE_PLACES_H_
