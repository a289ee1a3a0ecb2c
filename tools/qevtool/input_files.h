// Reading the tool's input files and telling their kinds apart.
#ifndef QEV_TOOLS_QEVTOOL_INPUT_FILES_H_
#define QEV_TOOLS_QEVTOOL_INPUT_FILES_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace qevtool {

class Progress;

// Failures reading or writing files ("cannot read NAME: REASON"): printed
// as they are, exit 2.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FileKind {
  kText,       // the create-from-text syntax: one or more texts, one after
               // another
  kTypeA,      // a TypeA stream: one or more objects, each with its header
  kJson,       // one JSON document
  kJsonLines,  // one JSON document per line
};

// "text", "typea", "json", "json-lines".
const char* FileKindName(FileKind kind);
// Parses a kind's name; false for anything else.
bool ParseFileKind(std::string_view name, FileKind* kind);

// How the tool names a file in its messages: "<stdin>" for "-".
std::string DisplayName(const std::string& path);

// Reads a whole file ("-": standard input) into *bytes. On failure answers
// false with *error set to "cannot read NAME: REASON" (a directory, a
// missing or unreadable file). `progress` (may be null) hears of every
// block read from a regular file.
bool ReadInputFile(const std::string& path, std::string* bytes,
                   std::string* error, Progress* progress);

// Writes `bytes` to a file ("-": standard output), replacing it; false with
// *error "cannot write NAME: REASON".
bool WriteOutputFile(const std::string& path, std::string_view bytes,
                     std::string* error);

// The kind of a file: TypeA when it begins (after spaces) with a version
// header, "POSStreamer" followed by the version's name; JSON when its name
// ends in ".json", JSON lines in ".jsonl"; text otherwise.
FileKind DetectFileKind(const std::string& path, std::string_view bytes);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_INPUT_FILES_H_
