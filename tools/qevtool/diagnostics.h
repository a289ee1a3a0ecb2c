// Every message the tool prints about its work goes through Report: syntax
// and read errors, validation messages, schema faults, failures, usage
// errors and verdicts. One place decides how a message looks (text, or one
// JSON object per line with --diagnostics json), which stream it goes to,
// and whether the source line is shown under it (-v).
//
// The settings are process-wide and set once from the command line, before
// the command runs. Not thread-safe (the tool has one thread).
#ifndef QEV_TOOLS_QEVTOOL_DIAGNOSTICS_H_
#define QEV_TOOLS_QEVTOOL_DIAGNOSTICS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "source_text.h"

namespace qevtool {

enum class DiagnosticFormat {
  kText,  // "FILE:LINE:COLUMN: MESSAGE", the line and a caret
  kJson,  // {"file", "line", "column", "path", "severity", "message"}
};

enum class Severity {
  kError,
  kNote,  // says more about the error before it, or a verdict ("valid")
};

// Where a message goes in the text format. In the JSON format every
// message goes to standard error, and standard output holds only results.
enum class Channel {
  kFinding,  // what a command was asked to find (validation messages,
             // schema faults, verdicts): standard output, behind the name
  kProblem,  // what went wrong: standard error, "qevtool: " first unless
             // the message is located
};

// When the source line and caret are shown under a located message.
enum class Excerpt {
  kAlways,   // syntax and read errors
  kVerbose,  // validation messages and schema faults: with -v only
};

struct Diagnostic {
  std::string file;  // the input's name as the tool shows it; empty: none
  // 1-based; 0 when the message is not located.
  size_t line = 0;
  size_t column = 0;
  std::string path;  // the value's deep-get path, when it is about one
  Severity severity = Severity::kError;
  std::string message;
  Channel channel = Channel::kProblem;
  // The source line and a caret line, each ending in a line feed; empty
  // when there is none.
  std::string excerpt;
  Excerpt excerpt_shown = Excerpt::kAlways;
};

// A diagnostic about byte `offset` of `source`, the contents of `file`:
// located at its line and column, with the excerpt made when it will be
// shown.
Diagnostic LocatedDiagnostic(std::string file, const SourceText& source,
                             size_t offset, std::string message,
                             Excerpt shown = Excerpt::kAlways);

void SetDiagnosticFormat(DiagnosticFormat format);
DiagnosticFormat GetDiagnosticFormat();
void SetVerbose(bool verbose);
bool IsVerbose();

// Prints the diagnostic as the settings say, at once (standard error is
// unbuffered; standard output is flushed so the two interleave in order).
void Report(const Diagnostic& diagnostic);

// The diagnostic as Report would print it in the text format (for
// messages carried in exceptions).
std::string FormatText(const Diagnostic& diagnostic);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_DIAGNOSTICS_H_
