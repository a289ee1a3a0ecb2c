// Where a create-from-text syntax error stands and why.
//
// The module's CreateFromText answers only the character at which it gave
// up. DiagnoseSyntaxError scans the text again with the same rules and,
// when its scan stops at that same character, names the reason; it needs
// no module. FormatSyntaxError makes the tool's message: the name, line
// and column, the reason when there is one, the line itself and a caret
// under the column. Pure functions of their arguments; thread-safe.
#ifndef QEV_TOOLS_QEVTOOL_SYNTAX_DIAGNOSIS_H_
#define QEV_TOOLS_QEVTOOL_SYNTAX_DIAGNOSIS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qevtool {

// A place in a text: 1-based line and column, the column counted in UTF-8
// characters (a tab is one).
struct TextPlace {
  size_t line = 1;
  size_t column = 1;
};

// The place of byte `offset` of `text` (offset may be text.size()).
TextPlace PlaceOf(std::string_view text, size_t offset);

struct SyntaxDiagnosis {
  // The byte offset the message shows: the module's position, moved back
  // over trailing whitespace when the error is the end of the text.
  size_t offset = 0;
  // Empty when the reason cannot be told.
  std::string reason;
};

// The text must not hold a zero byte (FindZeroByte comes first).
// `module_offset` is the offset CreateFromText answered.
SyntaxDiagnosis DiagnoseSyntaxError(std::string_view text,
                                    size_t module_offset);

// The offset of the first zero byte, or npos. The module reads a text up to
// its first zero byte, so the tool refuses such texts with the reason
// "zero byte in the text".
size_t FindZeroByte(std::string_view text);

// "NAME:LINE:COLUMN: syntax error[: REASON]\nLINE TEXT\nCARET\n", the name,
// the reason and the line with their control bytes escaped (escaping.h).
std::string FormatSyntaxError(std::string_view name, std::string_view text,
                              const SyntaxDiagnosis& diagnosis);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_SYNTAX_DIAGNOSIS_H_
