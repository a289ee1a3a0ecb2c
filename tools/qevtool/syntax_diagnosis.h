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

#include "diagnostics.h"
#include "source_text.h"

namespace qevtool {

struct SyntaxDiagnosis {
  // The byte offset the message shows: the module's position, moved back
  // over trailing whitespace when the error is the end of the text.
  size_t offset = 0;
  // Empty when the reason cannot be told.
  std::string reason;
};

// The text must not hold a zero byte (FindZeroByte comes first). The
// module was given the text from `value_start` on, where a value of the
// file begins, and stopped at `module_offset` (both offsets in `text`).
SyntaxDiagnosis DiagnoseSyntaxError(std::string_view text, size_t value_start,
                                    size_t module_offset);

// The offset of the first zero byte, or npos. The module reads a text up to
// its first zero byte, so the tool refuses such texts with the reason
// "zero byte in the text".
size_t FindZeroByte(std::string_view text);

// The located diagnostic "syntax error[: REASON]" of `text`, named `name`.
Diagnostic SyntaxDiagnostic(std::string_view name, std::string_view text,
                            const SyntaxDiagnosis& diagnosis);

// "NAME:LINE:COLUMN: syntax error[: REASON]\nLINE TEXT\nCARET\n".
std::string FormatSyntaxError(std::string_view name, std::string_view text,
                              const SyntaxDiagnosis& diagnosis);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_SYNTAX_DIAGNOSIS_H_
