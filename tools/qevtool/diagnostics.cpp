/*
 * Turns a diagnostic into text or a single JSON line and prints it on the stream it belongs to.
 * The format and the verbose flag are process-wide and must be set before the first diagnostic is
 * made, because LocatedDiagnostic already consults the flag when it decides whether to cut an
 * excerpt. Report then picks the form: text follows the diagnostic's channel, JSON ignores it.
 */
#include "diagnostics.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "escaping.h"


namespace qevtool {
namespace {

DiagnosticFormat format = DiagnosticFormat::kText;
bool verbose = false;

// "error", "note".
const char* SeverityName(Severity severity) {
  return severity == Severity::kError ? "error" : "note";
}

// The diagnostic as one JSON line.
std::string FormatJson(const Diagnostic& diagnostic) {
  // The ordered type keeps the members in the order assigned here; plain json would sort them by
  // key.
  nlohmann::ordered_json record;
  auto or_null = [](const std::string& text) {
    return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
  };
  // Lines and columns count from 1, so 0 is free to mean "not located" and becomes null.
  auto number_or_null = [](size_t n) {
    return n == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(n);
  };
  record["file"] = or_null(diagnostic.file);
  record["line"] = number_or_null(diagnostic.line);
  record["column"] = number_or_null(diagnostic.column);
  record["path"] = or_null(diagnostic.path);
  record["severity"] = SeverityName(diagnostic.severity);
  record["message"] = diagnostic.message;
  // Bytes that are not UTF-8 (a file's name, a key) become U+FFFD.
  return record.dump(-1, ' ', false,
                     nlohmann::ordered_json::error_handler_t::replace) +
         "\n";
}

}  // namespace

Diagnostic LocatedDiagnostic(std::string file, const SourceText& source,
                             size_t offset, std::string message,
                             Excerpt shown) {
  Diagnostic diagnostic;
  const TextPlace place = source.PlaceOf(offset);
  diagnostic.file = std::move(file);
  diagnostic.line = place.line;
  diagnostic.column = place.column;
  diagnostic.message = std::move(message);
  diagnostic.excerpt_shown = shown;
  // With the flag off, a kVerbose message carries no excerpt, and turning the flag on later would
  // not bring it back.
  if (shown == Excerpt::kAlways || verbose) {
    diagnostic.excerpt = source.Excerpt(offset);
  }
  return diagnostic;
}

void SetDiagnosticFormat(DiagnosticFormat f) { format = f; }
DiagnosticFormat GetDiagnosticFormat() { return format; }
void SetVerbose(bool v) { verbose = v; }
bool IsVerbose() { return verbose; }

std::string FormatText(const Diagnostic& diagnostic) {
  // The file's name and the message hold text of the input (names, keys,
  // the module's reports): its control bytes are escaped.
  const std::string file = EscapeControlBytes(diagnostic.file);
  std::string out;
  if (diagnostic.line != 0) {
    out = file + ":" + std::to_string(diagnostic.line) + ":" +
          std::to_string(diagnostic.column) + ": ";
  } else if (diagnostic.channel == Channel::kFinding) {
    out = file + ": ";
  } else if (diagnostic.severity == Severity::kError) {
    out = "qevtool: ";
    if (!file.empty()) out += file + ": ";
  }
  if (diagnostic.severity == Severity::kNote && diagnostic.line != 0) {
    out += "note: ";
  }
  out += EscapeControlBytes(diagnostic.message) + "\n";
  if (diagnostic.excerpt_shown == Excerpt::kAlways || verbose) {
    out += diagnostic.excerpt;
  }
  return out;
}

void Report(const Diagnostic& diagnostic) {
  if (format == DiagnosticFormat::kJson) {
    std::fflush(stdout);
    std::fputs(FormatJson(diagnostic).c_str(), stderr);
    return;
  }
  const std::string text = FormatText(diagnostic);
  if (diagnostic.channel == Channel::kFinding) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    // Standard output may still hold buffered findings; flushing them first keeps them ahead of
    // this message.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

}  // namespace qevtool
