// A fault in the data the tool was given, as opposed to a fault in the tool,
// the host or the module: a value with no form in the requested notation,
// a JSON syntax error, a JSON null. The message is complete ("binary data at
// owner has no JSON form") and the tool exits with 1.
#ifndef QEV_TOOLS_QEVTOOL_DATA_ERROR_H_
#define QEV_TOOLS_QEVTOOL_DATA_ERROR_H_

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics.h"

namespace qevtool {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A syntax error in a text or JSON input, or a TypeA stream the module
// cannot read: located diagnostics ("NAME:LINE:COLUMN: syntax error: ...",
// then notes), reported as they are; what() is their text form.
class SyntaxError : public DataError {
 public:
  explicit SyntaxError(Diagnostic diagnostic)
      : SyntaxError(std::vector<Diagnostic>{std::move(diagnostic)}) {}
  explicit SyntaxError(std::vector<Diagnostic> diagnostics)
      : DataError(TextOf(diagnostics)), diagnostics_(std::move(diagnostics)) {}
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

 private:
  static std::string TextOf(const std::vector<Diagnostic>& diagnostics) {
    std::string text;
    for (const Diagnostic& diagnostic : diagnostics) {
      text += FormatText(diagnostic);
    }
    return text;
  }
  std::vector<Diagnostic> diagnostics_;
};

// Where a value stands, in the form of a DeepGet path ("tags[1]", "a.b");
// the object itself is "the top level".
class ValuePath {
 public:
  ValuePath Key(const std::string& key) const {
    return ValuePath(text_.empty() ? key : text_ + "." + key);
  }
  ValuePath Index(size_t index) const {
    return ValuePath(text_ + "[" + std::to_string(index) + "]");
  }
  // "at tags[1]", "at the top level".
  std::string At() const {
    return text_.empty() ? "at the top level" : "at " + text_;
  }

 private:
  ValuePath() = default;
  explicit ValuePath(std::string text) : text_(std::move(text)) {}
  friend ValuePath TopLevel();
  std::string text_;
};

inline ValuePath TopLevel() { return ValuePath(); }

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_DATA_ERROR_H_
