#include "loaded_file.h"

#include <algorithm>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "commands.h"
#include "data_error.h"
#include "diagnostics.h"
#include "json_conversion.h"
#include "progress.h"
#include "qev/client.hpp"
#include "syntax_diagnosis.h"
#include "typea_errors.h"

namespace qevtool {
namespace {

// "qevtool: FILE: TEXT" (or without FILE) on standard error.
void ReportProblem(const std::string& file, const std::string& text) {
  Diagnostic problem;
  problem.file = file;
  problem.message = text;
  Report(problem);
}

// What the client's scan of a text reads, recorded as places.
class PlaceRecorder : public qev::client::detail::SyntaxEvents {
 public:
  explicit PlaceRecorder(PlaceBuilder* builder) : builder_(builder) {}
  void Scalar(size_t offset) override { builder_->Scalar(offset); }
  void Open(size_t offset, char bracket) override {
    builder_->Open(offset, bracket == '<' ? ValuePlace::Shape::kDict
                                          : ValuePlace::Shape::kArray);
  }
  void Close() override { builder_->Close(); }
  void Key(size_t offset, std::string_view key) override {
    builder_->Key(offset, std::string(key));
  }

 private:
  PlaceBuilder* builder_;
};

// Whether `text` reads as create-from-text texts, one or more.
bool ReadsAsTexts(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  qev::client::detail::SyntaxScan scan(text);
  bool any = false;
  while (!scan.AtEnd()) {
    if (scan.NextValue()) return false;
    any = true;
  }
  return any;
}

// The hint for input read as one kind that reads as the other: a text that
// stops at a character that begins no value but is JSON, or JSON that stops
// at its first character but is create-from-text.
void HintKind(const LoadedFile& file, const SyntaxError& error) {
  size_t start = 0;
  while (start < file.bytes.size() &&
         std::string_view(" \t\n\r").find(file.bytes[start]) !=
             std::string_view::npos) {
    ++start;
  }
  const Diagnostic& stop = error.diagnostics().front();
  const TextPlace first = file.source().PlaceOf(start);
  const char* hint_text = nullptr;
  if (file.kind == FileKind::kText &&
      stop.message.find("unexpected character") != std::string::npos &&
      nlohmann::json::accept(file.bytes.begin(), file.bytes.end())) {
    hint_text =
        "the input reads as JSON: give --from json, or a name ending in .json";
  } else if (file.kind == FileKind::kJson && stop.line == first.line &&
             stop.column == first.column && ReadsAsTexts(file.bytes)) {
    hint_text =
        "the input reads as create-from-text: give --from text, or a name "
        "that does not end in .json";
  }
  if (hint_text == nullptr) return;
  Diagnostic hint =
      LocatedDiagnostic(file.name, file.source(), start, hint_text);
  hint.severity = Severity::kNote;
  hint.excerpt.clear();
  Report(hint);
}

// The located error of a TypeA stream the module could not read, the
// meaning of its message, the line and a caret.
void ReportTypeAFailure(const LoadedFile& file,
                        const TypeAReadFailure& failure) {
  const std::string message = failure.what();
  const std::string_view bytes = file.bytes;
  size_t offset = std::min(failure.stopped(), bytes.size());
  if (message == "unexpected EOF" || message == "getNextChar unexpected EOF") {
    // Shown after the last visible byte rather than on a blank line.
    while (offset > 0 && (bytes[offset - 1] == ' ' || bytes[offset - 1] == '\t' ||
                          bytes[offset - 1] == '\n' || bytes[offset - 1] == '\r')) {
      --offset;
    }
  } else if (offset > 0) {
    --offset;  // the last byte taken
  }
  Diagnostic error =
      LocatedDiagnostic(file.name, file.source(), offset, message);
  const std::string_view meaning = ExplainTypeAReadError(message);
  if (meaning.empty()) {
    Report(error);
    return;
  }
  Diagnostic note = error;
  error.excerpt.clear();
  note.severity = Severity::kNote;
  note.message = std::string(meaning);
  Report(error);
  Report(note);
}

}  // namespace

// The objects of a create-from-text file: one or more texts one after
// another, each parsed by the module on its own (the client's scan tells
// where each ends). Syntax errors throw SyntaxError; `places`, when given,
// hears where every value begins.
std::vector<Object> ParseTexts(Session& session, const std::string& name,
                               const std::string& text, PlaceBuilder* places) {
  const size_t zero = FindZeroByte(text);
  if (zero != std::string::npos) {
    SyntaxDiagnosis diagnosis;
    diagnosis.offset = zero;
    diagnosis.reason = "zero byte in the text";
    throw SyntaxError(SyntaxDiagnostic(name, text, diagnosis));
  }
  // The module's object of the text [start, end), which begins a value; a
  // text of one value is handed over whole, without a copy.
  auto parse = [&](size_t start, size_t end) {
    size_t offset = 0;
    std::optional<Object> object =
        start == 0 && end == text.size()
            ? session.ParseText(text, &offset)
            : session.ParseText(text.substr(start, end - start), &offset);
    if (!object) {
      throw SyntaxError(SyntaxDiagnostic(
          name, text, DiagnoseSyntaxError(text, start, start + offset)));
    }
    return std::move(*object);
  };
  // Where each text ends, found before any object is made, so that a file
  // with an error costs no objects.
  PlaceRecorder recorder(places);
  qev::client::detail::SyntaxScan scan(text,
                                       places != nullptr ? &recorder : nullptr);
  std::vector<std::pair<size_t, size_t>> texts;  // [start, end) of each
  while (!scan.AtEnd()) {
    const size_t start = scan.position();
    if (scan.NextValue()) {
      // The module would stop at the same place: ParseText's own scan of
      // the rest of the file finds this error before the module is asked.
      throw SyntaxError(SyntaxDiagnostic(
          name, text, DiagnoseSyntaxError(text, start, scan.offset())));
    }
    texts.emplace_back(start, scan.position());
  }
  std::vector<Object> objects;
  // One text (or none: the module's "Empty text string") is the whole file.
  if (texts.size() <= 1) {
    objects.push_back(parse(0, text.size()));
    return objects;
  }
  for (const auto& [start, end] : texts) objects.push_back(parse(start, end));
  return objects;
}

// Prints a failure met while reading or working on `file` (its name and,
// when read, its bytes and kind) and answers its exit code.
int ReportFileFailure(const LoadedFile& file) {
  try {
    throw;
  } catch (const SyntaxError& error) {
    for (const Diagnostic& diagnostic : error.diagnostics()) Report(diagnostic);
    HintKind(file, error);
    return kExitInvalid;
  } catch (const DataError& error) {
    ReportProblem(file.name, error.what());
    return kExitInvalid;
  } catch (const IoError& error) {
    ReportProblem("", error.what());
    return kExitFailure;
  } catch (const TypeAReadFailure& failure) {
    ReportTypeAFailure(file, failure);
    return kExitInvalid;
  } catch (const ModuleFailure& error) {
    ReportProblem(file.name, error.what());
    return kExitFailure;
  }
}

// Every object of a file, read as `kind` says (else as the file itself
// says). Prints what goes wrong and throws FileFailure.
LoadedFile LoadFile(Session& session, Progress& progress,
                    const std::string& path, std::optional<FileKind> kind,
                    Places places) {
  LoadedFile file;
  file.name = DisplayName(path);
  try {
    std::string error;
    if (!ReadInputFile(path, &file.bytes, &error, &progress)) {
      throw IoError(error);
    }
    file.kind = kind ? *kind : DetectFileKind(path, file.bytes);
    progress.Step("parsing");
    PlaceBuilder builder;
    PlaceBuilder* recording = places == Places::kRecorded ? &builder : nullptr;
    switch (file.kind) {
      case FileKind::kTypeA: {
        // The streams the module writes hold no zero byte, and its reader
        // would end a string at one: a zero byte is a syntax error at its
        // place rather than a string cut short.
        const size_t zero = FindZeroByte(file.bytes);
        if (zero != std::string::npos) {
          SyntaxDiagnosis diagnosis;
          diagnosis.offset = zero;
          diagnosis.reason = "zero byte in the stream";
          throw SyntaxError(SyntaxDiagnostic(file.name, file.bytes, diagnosis));
        }
        std::vector<size_t> starts;
        file.objects = session.ReadTypeA(file.bytes, Session::kMaxTypeAObject,
                                         &starts);
        if (file.objects.empty()) {
          throw DataError("no object in the TypeA stream");
        }
        if (recording != nullptr) ScanTypeAPlaces(file.bytes, starts, recording);
        break;
      }
      case FileKind::kJson:
        file.objects.push_back(
            JsonToObject(session, file.bytes, file.name, recording));
        break;
      case FileKind::kJsonLines:
        file.objects = JsonLinesToObjects(session, file.bytes, file.name,
                                          recording);
        if (file.objects.empty()) throw DataError("no JSON line in the file");
        break;
      case FileKind::kText:
        file.objects = ParseTexts(session, file.name, file.bytes, recording);
        break;
    }
    file.places = builder.Take();
    if (file.places.size() != file.objects.size()) file.places.clear();
    return file;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    progress.End();
    throw FileFailure{ReportFileFailure(file)};
  }
}

}  // namespace qevtool
