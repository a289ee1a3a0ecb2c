// The benchmark's documents: deterministic trees of numbers, strings, arrays
// and dictionaries, generated from a fixed seed to a target size of JSON text,
// and written out as JSON (for the peers) and as the module's create-from-text
// syntax (for us). Both texts carry exactly the same values: every number is
// written in the shortest fixed notation that reads back as the same double,
// every string as the same bytes.
//
// A document is kept as a flat list of tokens in document order, from which
// the writers, our builder and the checks all work.
#ifndef QEV_BENCH_DOCUMENT_H_
#define QEV_BENCH_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class Shape { kNumbers, kRecords, kStrings };

const char* ShapeName(Shape shape);
// False when `name` names no shape.
bool ParseShape(const std::string& name, Shape* shape);

enum class TokenKind : uint8_t {
  kNumber,
  kString,
  kKey,  // the key of the dictionary member that follows
  kArrayBegin,
  kArrayEnd,
  kDictBegin,
  kDictEnd,
};

struct Token {
  TokenKind kind;
  uint32_t index;  // kString: into Document::strings; kKey: into keys
  double number;   // kNumber
};

struct Document {
  std::vector<Token> tokens;
  std::vector<std::string> strings;  // the string values, UTF-8, no zero byte
  std::vector<std::string> keys;     // the distinct dictionary keys

  // Values of every kind, the root included.
  size_t values = 0;
  size_t numbers = 0;
  size_t string_values = 0;
  size_t arrays = 0;
  size_t dicts = 0;

  // Appends tokens, keeping the counts.
  void Number(double value);
  void String(std::string text);
  void Key(const std::string& key);  // finds or adds the key
  void BeginArray();
  void EndArray();
  void BeginDict();
  void EndDict();

  // Compact JSON (no whitespace). Every fourth string writes its non-ASCII
  // characters as \u escapes (surrogate pairs beyond the BMP), the others as
  // raw UTF-8.
  std::string ToJson() const;
  // The create-from-text syntax: words where a string is one, parenthesised
  // strings otherwise, values separated by single spaces.
  std::string ToCreateFromText() const;
  // A copy whose last number or string differs from this one's.
  Document WithLastScalarChanged() const;

 private:
  std::vector<std::pair<std::string, uint32_t>> key_index_;
};

// A document of the shape with about `target_bytes` bytes of JSON. Each
// `variant` draws other values from the same distributions (0: the
// documents of the single-thread tables); the keys stay the same.
Document Generate(Shape shape, size_t target_bytes, uint64_t variant = 0);

// A schema of the shape's documents: ours (create-from-text syntax, the type
// to validate is "Doc") and the equivalent JSON Schema (draft 4).
struct Schema {
  std::string ours;
  std::string json;
};
Schema SchemaOf(Shape shape);

// Small documents of the shape that the schema must reject, each with what
// is wrong with it.
struct BrokenDocument {
  std::string what;
  Document document;
};
std::vector<BrokenDocument> BrokenDocuments(Shape shape);

// Everything a shape's operations start from.
struct ShapeInput {
  Shape shape;
  Document document;
  std::string json;
  std::string text;  // create-from-text syntax
  Schema schema;
  std::vector<BrokenDocument> broken;
};
ShapeInput PrepareShape(Shape shape, size_t target_bytes,
                        uint64_t variant = 0);

}  // namespace bench

#endif  // QEV_BENCH_DOCUMENT_H_
