// An input file read whole and turned into objects, with what the tool's
// messages about it need: its name, its bytes, their line index and, on
// request, where each object's values begin (value_places.h). LoadFile
// reads every kind (TypeA, text, JSON, JSON lines) and reports what goes
// wrong itself, through diagnostics.h, so that a report can be located in
// the file and hint at its kind.
#ifndef QEV_TOOLS_QEVTOOL_LOADED_FILE_H_
#define QEV_TOOLS_QEVTOOL_LOADED_FILE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input_files.h"
#include "module_session.h"
#include "source_text.h"
#include "value_places.h"

namespace qevtool {

class Progress;

// A file read and turned into objects.
struct LoadedFile {
  std::string name;  // as messages name it
  std::string bytes;
  FileKind kind = FileKind::kText;
  std::vector<Object> objects;
  // With Places::kRecorded: where each object's values begin, one tree per
  // object (none when the file's places could not be told).
  std::vector<ValuePlace> places;

  // The bytes' line index, made on first use.
  const SourceText& source() const {
    if (!source_index || source_index->text().data() != bytes.data() ||
        source_index->text().size() != bytes.size()) {
      source_index = std::make_shared<const SourceText>(bytes);
    }
    return *source_index;
  }
  mutable std::shared_ptr<const SourceText> source_index;
};

// What LoadFile records besides the objects.
enum class Places {
  kNone,      // only the objects
  kRecorded,  // and where their values begin, for located messages
};

// A file's failure that ends its processing, with the exit code it gives.
struct FileFailure {
  int code;
};

// The objects of a create-from-text file: one or more texts one after
// another, each parsed by the module on its own (the client's scan tells
// where each ends). Syntax errors throw SyntaxError; `places`, when given,
// hears where every value begins.
std::vector<Object> ParseTexts(Session& session, const std::string& name,
                               const std::string& text, PlaceBuilder* places);

// Every object of the file at `path`, read as `kind` says (else as the
// file itself says), with the steps shown on `progress`. Prints what goes
// wrong (ReportFileFailure) and throws FileFailure with its exit code.
LoadedFile LoadFile(Session& session, Progress& progress,
                    const std::string& path, std::optional<FileKind> kind,
                    Places places);

// Called while a failure met reading or working on `file` (its name and,
// when read, its bytes and kind) is being handled: prints it and answers
// its exit code. Rethrows what is none of the tool's failures.
int ReportFileFailure(const LoadedFile& file);

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_LOADED_FILE_H_
