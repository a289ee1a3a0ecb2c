/*
 * Runs the tool from its argument list to an exit code. RunTool fixes the message format, reads
 * the options before the command name, finds the command in a static table and parses the rest
 * against that entry. A Context then carries the parsed arguments, the progress line and the
 * module session into the command's function. Commands that read object files go through
 * ForEachFile, which turns exceptions into exit codes file by file; what escapes a command is
 * mapped to a code in RunTool. Object handles must be gone before the final check for live
 * objects, which shuts the session down.
 */
#include "commands.h"

#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_error.h"
#include "diagnostics.h"
#include "escaping.h"
#include "input_files.h"
#include "json_conversion.h"
#include "loaded_file.h"
#include "module_session.h"
#include "progress.h"
#include "schema_faults.h"
#include "text_printer.h"
#include "value_places.h"

#ifndef QEV_TOOL_VERSION
// Version() joins this to neighbouring string literals, so a build that defines it must give a
// quoted literal.
#define QEV_TOOL_VERSION "0"
#endif
#if defined(_WIN32)
#define QEV_TOOL_MODULE_FILE "qevutils.dll"
#else
#define QEV_TOOL_MODULE_FILE "libqevutils.so"
#endif
#ifndef QEV_TOOL_MODULE_RELPATH
// Taken from the tool's own directory unless it is absolute. ToolHelp() pastes it between
// literals, so it too must be a quoted literal.
#define QEV_TOOL_MODULE_RELPATH "../lib/" QEV_TOOL_MODULE_FILE
#endif

namespace qevtool {
namespace {

constexpr const char* kModuleFileName = QEV_TOOL_MODULE_FILE;

// A mistake in the command line: printed with a hint, exit 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "qevtool: TEXT" or "qevtool: FILE: TEXT", on standard error.
void PrintError(const std::string& text) {
  Diagnostic problem;
  problem.message = text;
  Report(problem);
}
void PrintError(const std::string& file, const std::string& text) {
  Diagnostic problem;
  problem.file = file;
  problem.message = text;
  Report(problem);
}

// The name "-" stands for standard output. A failed write becomes an IoError, so callers need not
// test a result.
void WriteStdout(std::string_view bytes) {
  std::string error;
  if (!WriteOutputFile("-", bytes, &error)) throw IoError(error);
}

// --- The command line -----------------------------------------------------

struct Option {
  const char* name;  // "--schema", "-f"
  const char* value;  // "SCHEMA"; null for an option without a value
  const char* help;   // one line
  bool takes_value() const { return value != nullptr; }
};

// The result of ParseArguments. RunTool also fills one by hand for the options before the command,
// and there it holds nothing but --module.
struct Arguments {
  std::map<std::string, std::string> options;  // given options, by name
  std::vector<std::string> positional;

  bool Has(const char* name) const { return options.count(name) != 0; }
  // Answers an empty string for an absent option, for one without a value and for one given an
  // empty value. Use Has() where the difference matters.
  std::string Get(const char* name) const {
    auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
  }
};

// Declared ahead because Command stores a CommandProc, whose parameter is a Context.
class Context;
using CommandProc = int (*)(Context& context);

// One row of the table in Commands(). ParseArguments accepts the row's options plus
// kCommonOptions, and CommandHelp prints both lists, so a new option needs no further
// registration.
struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  const char* help;  // after the usage line, ending in a line feed
  std::vector<Option> options;
  // Both bounds are inclusive; SIZE_MAX as the upper one means no limit.
  size_t min_positional;
  size_t max_positional;
  CommandProc run;
};

// Options every command takes.
const Option kCommonOptions[] = {
    {"--diagnostics", "FORMAT",
     "text, or json: each message a JSON object on a line"},
    {"-v", nullptr, "the source line under every located message"},
    {"--module", "PATH", "the module to load (see qevtool --help)"},
    {"--help", nullptr, "this text"}};

const Option kFromOption = {"--from", "KIND",
                            "read every FILE as typea, text, json or json-lines"};

// Reads args from index `first`, the one after the command name, and throws UsageError at the
// first mistake. Options and positional arguments may be mixed in any order until "--", after
// which the rest is positional.
Arguments ParseArguments(const Command& command,
                         const std::vector<std::string>& args, size_t first) {
  Arguments parsed;
  bool options_done = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a file name for standard input or output, and an empty argument can be an
    // empty text, so neither is taken for an option.
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string name = arg;
    // Being optional keeps "--to=" apart from "--to": the first has an empty value, the second
    // takes the next argument as its value.
    std::optional<std::string> value;
    const size_t equals = arg.find('=');
    // The "=" form is for long options. "-f=x" is not split, so it is looked up whole and rejected
    // as unknown, while "--from=json" becomes the name "--from" and the value "json".
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const Option* option = nullptr;
    for (const Option& o : command.options) {
      if (name == o.name) option = &o;
    }
    for (const Option& o : kCommonOptions) {
      if (name == o.name) option = &o;
    }
    if (option == nullptr) throw UsageError("unknown option " + name);
    if (option->takes_value() && !value) {
      if (i + 1 == args.size()) throw UsageError(name + " needs a value");
      // The next argument is taken whatever it looks like, so in "-o --help" the output file is
      // named "--help". Advancing i keeps the value from being read again as an argument.
      value = args[++i];
    }
    // Reached by the "=" form, as in "--json-lines=yes" or even "--json-lines=".
    if (!option->takes_value() && value) {
      throw UsageError(name + " takes no value");
    }
    if (parsed.Has(option->name)) {
      throw UsageError(name + " is given twice");
    }
    // Options without a value are stored with an empty string, so that Has() finds them.
    parsed.options[option->name] = value.value_or("");
    // Returns ahead of the count checks, so that "get --help" works without FILE and PATH.
    // Mistakes further along the line go unreported.
    if (name == "--help") return parsed;
  }
  if (parsed.positional.size() < command.min_positional) {
    throw UsageError(std::string(command.name) + ": too few arguments");
  }
  if (parsed.positional.size() > command.max_positional) {
    throw UsageError(std::string(command.name) + ": too many arguments");
  }
  return parsed;
}

// --- The module -----------------------------------------------------------

#if defined(_WIN32)
constexpr char kSeparator = '\\';

bool IsAbsolute(const std::string& path) {
  // A drive prefix such as "C:" counts as absolute, and so does a leading slash of either kind.
  return (path.size() >= 2 && path[1] == ':') ||
         (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string ToolDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // GetModuleFileNameA answers 0 on failure and the full buffer size when the path was cut off.
  // Both fall back to the current directory.
  if (length == 0 || length >= sizeof path) return ".";
  std::string text(path, length);
  const size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool FileExists(const std::string& path) {
  return ::_access(path.c_str(), 0) == 0;
}

// Given a null buffer, _fullpath allocates the result with malloc, so the caller must free it. It
// works on the text of the path and answers null on failure.
char* ResolvePath(const char* path) { return ::_fullpath(nullptr, path, 0); }
#else
constexpr char kSeparator = '/';

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

std::string ToolDirectory() {
  char path[4096];
  // readlink writes no terminating null, so the string below is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string text(path, static_cast<size_t>(length));
  const size_t slash = text.rfind('/');
  // For a tool at "/qevtool" this gives an empty string, and FindModule's added separator then
  // makes "/" plus the module name, which is still right.
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool FileExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// With a null buffer realpath allocates the result with malloc, to be freed by the caller. It also
// follows symbolic links, and answers null when the path cannot be resolved.
char* ResolvePath(const char* path) { return ::realpath(path, nullptr); }
#endif

// --module, else beside the tool, else where the installation puts it.
std::string FindModule(const Arguments& arguments) {
  if (arguments.Has("--module")) return arguments.Get("--module");
  const std::string directory = ToolDirectory();
  const std::string beside = directory + kSeparator + kModuleFileName;
  if (FileExists(beside)) return beside;
  const std::string relative = QEV_TOOL_MODULE_RELPATH;
  // For a tool in /opt/q/bin and the default setting this is "/opt/q/bin/../lib/libqevutils.so",
  // which ResolvePath shortens to "/opt/q/lib/libqevutils.so" when no links are involved. An
  // absolute setting is used as it stands.
  const std::string installed =
      relative.empty() || IsAbsolute(relative)
          ? relative
          : directory + kSeparator + relative;
  if (FileExists(installed)) {
    // "/prefix/lib/libqevutils.so" rather than "/prefix/bin/../lib/...".
    char* resolved = ResolvePath(installed.c_str());
    // Resolving serves to give a tidier path, so a failure there falls back to the unresolved one,
    // which was just seen to exist.
    if (resolved == nullptr) return installed;
    std::string path(resolved);
    std::free(resolved);
    return path;
  }
  throw ModuleFailure("cannot find the module: neither " + beside + " nor " +
                      installed + " exists; give --module PATH");
}

// What a command works with: its arguments, the module (loaded on first
// use) and the progress line.
class Context {
 public:
  // The diagnostic format is read once, here, so SetFormatFrom must have run before a Context is
  // built.
  explicit Context(Arguments arguments)
      : arguments_(std::move(arguments)),
        // JSON diagnostics keep standard error to JSON lines.
        progress_(GetDiagnosticFormat() == DiagnosticFormat::kText &&
                  Progress::StandardErrorIsTerminal()) {}

  const Arguments& args() const { return arguments_; }
  Progress& progress() { return progress_; }

  // Finds and loads the module on the first call and answers the same session afterwards. If that
  // first call throws, session_ stays null and a later call tries again.
  Session& session() {
    if (!session_) session_ = std::make_unique<Session>(FindModule(arguments_));
    return *session_;
  }

  // With QEVTOOL_CHECK_LIVE=1 in the environment (the tool's tests), the
  // host must hold nothing once the module is terminated: answers false
  // after saying what is left.
  bool CheckNothingAlive() {
    const char* check = std::getenv("QEVTOOL_CHECK_LIVE");
    if (!session_ || check == nullptr || std::string(check) != "1") {
      return true;
    }
    const qevhost::LiveCounts live = session_->Shutdown();
    if (live.AllZero()) return true;
    PrintError("left alive in the host: " + live.ToString());
    return false;
  }

 private:
  Arguments arguments_;
  Progress progress_;
  // Null until session() first succeeds. As the last member it is destroyed first, ahead of the
  // progress line and the arguments.
  std::unique_ptr<Session> session_;
};

// --- Inputs ---------------------------------------------------------------

std::optional<FileKind> ForcedKind(const Arguments& arguments) {
  if (!arguments.Has("--from")) return std::nullopt;
  FileKind kind;
  if (!ParseFileKind(arguments.Get("--from"), &kind)) {
    throw UsageError("--from takes typea, text, json or json-lines, not " +
                     arguments.Get("--from"));
  }
  return kind;
}

std::string ReadBytes(Context& context, const std::string& path) {
  std::string bytes;
  std::string error;
  if (!ReadInputFile(path, &bytes, &error, &context.progress())) {
    // The progress line is ended before the exception leaves, since the error will be printed by a
    // handler further up.
    context.progress().End();
    throw IoError(error);
  }
  return bytes;
}

// LoadFile with the command's session and progress line.
LoadedFile Load(Context& context, const std::string& path,
                std::optional<FileKind> kind, Places places) {
  return LoadFile(context.session(), context.progress(), path, kind, places);
}

// For commands that need the objects alone: no places are recorded, and the bytes and the name are
// dropped with the temporary LoadedFile, whose object vector is moved out.
std::vector<Object> LoadObjects(Context& context, const std::string& path) {
  return Load(context, path, ForcedKind(context.args()), Places::kNone)
      .objects;
}

// How an object of a file is named in front of its messages.
std::string ObjectName(const std::string& name, size_t index, size_t count) {
  if (count == 1) return name;
  return name + " (object " + std::to_string(index + 1) + ")";
}

// Runs `work` on each file, going on after a failing file; answers the
// worst exit code.
template <class Work>
int ForEachFile(Context& context, const std::vector<std::string>& paths,
                Work work) {
  int code = kExitOk;
  for (const std::string& path : paths) {
    int file_code = kExitOk;
    try {
      file_code = work(path);
    } catch (const FileFailure& failure) {
      file_code = failure.code;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      // Whatever the work had loaded was destroyed as the exception left it, so the name is all
      // that can be filled in. The exception itself is not passed on, so this call has to stay
      // inside the handler.
      LoadedFile file;
      file.name = DisplayName(path);
      file_code = ReportFileFailure(file);
    }
    context.progress().End();
    // Taking the larger code relies on the codes growing with gravity: 0 for success, 1 for
    // invalid data, 2 for errors. Files ending in 0, 1 and 0 give 1 in total.
    code = std::max(code, file_code);
  }
  return code;
}

// --- Commands -------------------------------------------------------------

int RunParse(Context& context) {
  const Arguments& args = context.args();
  if (args.Has("-f") && !args.positional.empty()) {
    throw UsageError("parse: give TEXT or -f FILE, not both");
  }
  LoadedFile file;
  // Stands in for a file name in messages about a text given on the command line.
  file.name = "<argument>";
  if (!args.positional.empty()) {
    // The text is kept in `file` so that ReportFileFailure below still has the source when parsing
    // fails.
    file.bytes = args.positional[0];
  } else {
    const std::string path = args.Has("-f") ? args.Get("-f") : "-";
    file.name = DisplayName(path);
    // Outside the try block on purpose of control flow: an IoError from here goes straight to
    // RunTool and ends with the code for failures.
    file.bytes = ReadBytes(context, path);
  }
  std::string out;
  try {
    Session& session = context.session();
    context.progress().Step("parsing");
    for (const Object& object :
         ParseTexts(session, file.name, file.bytes, nullptr)) {
      out += session.WriteTypeA(object.get()) + "\n";
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return ReportFileFailure(file);
  }
  context.progress().End();
  std::string error;
  if (!WriteOutputFile(args.Has("-o") ? args.Get("-o") : "-", out, &error)) {
    throw IoError(error);
  }
  return kExitOk;
}

// Each file's text is built up and then written in one go, so a file that fails while loading or
// printing adds nothing to standard output, not even its header line.
int RunShow(Context& context) {
  const std::vector<std::string>& paths = context.args().positional;
  bool first = true;
  return ForEachFile(context, paths, [&](const std::string& path) {
    std::vector<Object> objects = LoadObjects(context, path);
    std::string out;
    if (paths.size() > 1) {
      out += (first ? "==> " : "\n==> ") + EscapeControlBytes(DisplayName(path)) +
             " <==\n";
    }
    // Reached once a file has loaded, so the blank line between headers is left out until some
    // file has got this far.
    first = false;
    context.progress().Step("printing");
    for (const Object& object : objects) {
      out += PrintText(context.session(), object.get(), TextMode::kMarked);
    }
    context.progress().End();
    WriteStdout(out);
    return kExitOk;
  });
}

// Takes one file, which may hold several objects. PATH is looked up in each of them; the values
// found are printed even when other objects lack one, and the exit code is then 1.
int RunGet(Context& context) {
  const std::string& path = context.args().positional[0];
  const std::string& value_path = context.args().positional[1];
  return ForEachFile(context, {path}, [&](const std::string&) {
    std::vector<Object> objects = LoadObjects(context, path);
    Session& session = context.session();
    const std::string name = DisplayName(path);
    int code = kExitOk;
    std::string out;
    for (size_t i = 0; i < objects.size(); ++i) {
      const std::string object_name = ObjectName(name, i, objects.size());
      QEVContainer object = objects[i].get();
      // Checked before DeepGet so that an object of another kind gets its own message instead of
      // "no value at".
      if (session.KindOf(object) != Kind::kDict) {
        PrintError(object_name,
                   "the object is not a dictionary; paths start from one");
        code = kExitInvalid;
        continue;
      }
      QEVContainer value = session.DeepGet(object, value_path);
      if (value == nullptr) {
        PrintError(object_name, "no value at " + value_path);
        code = kExitInvalid;
        continue;
      }
      out += PrintText(session, value, TextMode::kMarked);
    }
    WriteStdout(out);
    return code;
  });
}

// "NAME: valid", a verdict.
void ReportValid(const std::string& name) {
  Diagnostic verdict;
  verdict.file = name;
  verdict.severity = Severity::kNote;
  verdict.channel = Channel::kFinding;
  verdict.message = "valid";
  Report(verdict);
}

// A validator message about object `index` of `file`, located at the value
// it is about when the file's places are known.
Diagnostic ValidationFinding(const LoadedFile& file, size_t index,
                             const std::string& message) {
  Diagnostic finding;
  // Places are looked up by the object's index, so an index past their end means that none were
  // recorded for it. The message then names the object instead of a line and column.
  if (index < file.places.size()) {
    const MessagePlace place = LocateMessage(file.places[index], message);
    finding = LocatedDiagnostic(file.name, file.source(), place.offset,
                                message, Excerpt::kVerbose);
    finding.path = place.path;
  } else {
    finding.file = ObjectName(file.name, index, file.objects.size());
    finding.message = message;
  }
  // Set after both branches, because the assignment from LocatedDiagnostic replaces the whole
  // record.
  finding.channel = Channel::kFinding;
  return finding;
}

// The faults ValidateSchema finds in object `index` of `file`, grouped by
// entry, on `channel`; answers whether the schema is valid.
bool ReportSchemaFaults(Session& session, const LoadedFile& file, size_t index,
                        Channel channel) {
  std::vector<std::string> messages;
  QEVContainer schema = file.objects[index].get();
  if (session.ValidateSchema(schema, &messages)) return true;
  // Grouping needs the places of the schema's values. Without them the messages are reported one
  // by one, as they came.
  if (index >= file.places.size()) {
    for (const std::string& message : messages) {
      Diagnostic finding = ValidationFinding(file, index, message);
      // ValidationFinding sets kFinding itself, so the caller's channel has to be put in
      // afterwards.
      finding.channel = channel;
      Report(finding);
    }
    return false;
  }
  for (Diagnostic& diagnostic : GroupSchemaFaults(
           session, schema, file.places[index], file.name, file.source(),
           messages,
           IsVerbose() ? Alternatives::kEvery : Alternatives::kFurthest)) {
    diagnostic.channel = channel;
    Report(diagnostic);
  }
  return false;
}

// Loads the schema, builds one validator from it and uses that for all the files. A schema that
// fails to load, or a file with any number of objects but one, ends the command before a FILE is
// opened.
int RunValidate(Context& context) {
  const Arguments& args = context.args();
  if (!args.Has("--schema") || !args.Has("--type")) {
    throw UsageError("validate needs --schema SCHEMA and --type TYPE");
  }
  // The schema is read as its file says, whatever --from says of the files.
  const std::string schema_path = args.Get("--schema");
  // Lives outside the lambda because the validator is built from it and because its faults may
  // have to be reported while files are being checked.
  LoadedFile schema;
  {
    int code = ForEachFile(context, {schema_path}, [&](const std::string&) {
      schema = Load(context, schema_path, std::nullopt, Places::kRecorded);
      return kExitOk;
    });
    if (code != kExitOk) return code;
    if (schema.objects.size() != 1) {
      PrintError(schema.name, "a schema file holds one object");
      return kExitFailure;
    }
  }
  Session& session = context.session();
  // Declared after `schema`, so it is released before the schema's objects are.
  Object validator = session.NewValidator(schema.objects[0].get());
  const std::string type = args.Get("--type");
  // Shared by all files through the lambda's capture, so that an unusable schema has its faults
  // listed once however many files run into it.
  bool schema_checked = false;
  return ForEachFile(context, args.positional, [&](const std::string& path) {
    const LoadedFile file =
        Load(context, path, ForcedKind(args), Places::kRecorded);
    context.progress().Step("validating");
    int code = kExitOk;
    for (size_t i = 0; i < file.objects.size(); ++i) {
      std::vector<std::string> messages;
      bool valid = false;
      try {
        valid = session.Validate(validator.get(), file.objects[i].get(), type,
                                 &messages);
      } catch (const ModuleFailure& failure) {
        // The validator cannot use the schema: what is wrong with it, once.
        PrintError(ObjectName(file.name, i, file.objects.size()),
                   failure.what());
        if (!schema_checked) {
          schema_checked = true;
          context.progress().End();
          ReportSchemaFaults(session, schema, 0, Channel::kProblem);
        }
        // Gives up on the remaining objects of this file. ForEachFile still goes on to the next
        // file, which prints the failure again but not the list of schema faults.
        return kExitFailure;
      }
      // Messages are reported whether or not the object is valid; the verdict and the exit code
      // follow `valid`, not the number of messages.
      for (const std::string& message : messages) {
        Report(ValidationFinding(file, i, message));
      }
      if (valid) ReportValid(ObjectName(file.name, i, file.objects.size()));
      if (!valid) code = kExitInvalid;
    }
    return code;
  });
}

// The objects of the files are themselves the schemas here. ReportSchemaFaults prints the faults
// and its answer decides between the "valid" verdict and exit code 1.
int RunCheckSchema(Context& context) {
  return ForEachFile(context, context.args().positional,
                     [&](const std::string& path) {
    const LoadedFile file =
        Load(context, path, ForcedKind(context.args()), Places::kRecorded);
    Session& session = context.session();
    context.progress().Step("checking");
    int code = kExitOk;
    for (size_t i = 0; i < file.objects.size(); ++i) {
      if (ReportSchemaFaults(session, file, i, Channel::kFinding)) {
        ReportValid(ObjectName(file.name, i, file.objects.size()));
      } else {
        code = kExitInvalid;
      }
    }
    return code;
  });
}

int RunConvert(Context& context) {
  const Arguments& args = context.args();
  if (!args.Has("--to")) throw UsageError("convert needs --to typea|text|json");
  FileKind to;
  // json-lines is a kind that can be read, but as output it is asked for with --to json and
  // --json-lines, so the name is refused here.
  if (!ParseFileKind(args.Get("--to"), &to) || to == FileKind::kJsonLines) {
    throw UsageError("--to takes typea, text or json, not " + args.Get("--to"));
  }
  if (args.Has("--json-lines") && to != FileKind::kJson) {
    throw UsageError("--json-lines goes with --to json");
  }
  // Called for its exception alone. Thrown here, a bad --from reaches RunTool as a UsageError;
  // thrown inside the lambda below, it would be caught by ForEachFile first.
  ForcedKind(args);
  const std::string& path = args.positional[0];
  // Filled inside the lambda but written after it, so a failure halfway leaves the output file
  // untouched.
  std::string out;
  const int code = ForEachFile(context, {path}, [&](const std::string&) {
    std::vector<Object> objects = LoadObjects(context, path);
    Session& session = context.session();
    context.progress().Step("converting");
    // Plain JSON needs all the objects together, since several of them form one array. The other
    // forms are appended object by object below.
    if (to == FileKind::kJson && !args.Has("--json-lines")) {
      // These handles are borrowed from `objects`, which has to stay alive until ObjectsToJson
      // returns.
      std::vector<QEVContainer> containers;
      for (const Object& object : objects) containers.push_back(object.get());
      out = ObjectsToJson(session, containers);
      return kExitOk;
    }
    for (const Object& object : objects) {
      switch (to) {
        case FileKind::kTypeA:
          out += session.WriteTypeA(object.get()) + "\n";
          break;
        case FileKind::kText:
          // Strict mode makes values without a text form an error, where show prints them in
          // braces, so that converted text can be parsed again.
          out += PrintText(session, object.get(), TextMode::kStrict);
          break;
        case FileKind::kJson:
        case FileKind::kJsonLines:
          // Reached for kJson with --json-lines. kJsonLines was refused above and is listed to
          // keep the switch complete.
          out += ObjectToJsonLine(session, object.get());
          break;
      }
    }
    return kExitOk;
  });
  if (code != kExitOk) return code;
  std::string error;
  if (!WriteOutputFile(args.Has("-o") ? args.Get("-o") : "-", out, &error)) {
    throw IoError(error);
  }
  return kExitOk;
}

// Shared by ToolHelp and CommandHelp, so it has to read well after either.
const char kFilesHelp[] =
    "A FILE is a TypeA stream when it begins with a version header\n"
    "(POSStreamerTypeA_Version1.0 and a space), JSON when its name ends in\n"
    ".json, JSON lines in .jsonl, and create-from-text otherwise (one or\n"
    "more texts one after another); --from KIND (typea, text, json,\n"
    "json-lines) says so instead. \"-\" is standard input.\n";

// Built on the first call and kept until the program ends, which is why RunTool may hold a pointer
// to an entry. The order here is the order in the help text.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"parse", "qevtool parse [TEXT | -f FILE] [-o FILE]",
       "create-from-text to a TypeA stream",
       "Parses TEXT, or the text of FILE (\"-\": standard input, also when\n"
       "neither is given), and writes the object as a TypeA 1.0 stream,\n"
       "followed by a line feed, to standard output or to -o FILE; several\n"
       "texts one after another are written as one stream each.\n",
       {{"-f", "FILE", "read the text from FILE"},
        {"-o", "FILE", "write the stream to FILE"}},
       0,
       1,
       RunParse},
      {"show", "qevtool show [--from KIND] FILE...",
       "every object of files, in the create-from-text syntax",
       "Prints every object of each FILE in the create-from-text syntax, one\n"
       "value per line, two spaces per level. Kinds that have no text form\n"
       "are shown in braces, which no text begins with, so that the output\n"
       "of such objects does not parse:\n"
       "  {bindata TYPE SIZE HEX}  binary data (the first 64 bytes, then ...)\n"
       "  {rawptr 0xADDRESS}       a raw pointer\n"
       "  {empty}                  an empty array slot\n"
       "With several FILEs each begins with a line \"==> FILE <==\".\n",
       {kFromOption},
       1,
       SIZE_MAX,
       RunShow},
      {"get", "qevtool get [--from KIND] FILE PATH",
       "the value at a path",
       "Prints the value that PATH reaches from the object of FILE (a\n"
       "dictionary), as show prints it. PATH is a deep-get path: keys\n"
       "joined by \".\" and array indexes in brackets, as in a.b[2].name.\n"
       "No value there exits with 1.\n",
       {kFromOption},
       2,
       2,
       RunGet},
      {"validate",
       "qevtool validate --schema SCHEMA --type TYPE [--from KIND] FILE...",
       "check files against a type of a schema",
       "Validates every object of each FILE as TYPE of the schema in SCHEMA\n"
       "and prints each message on a line of its own behind the place of the\n"
       "value it is about, FILE:LINE:COLUMN, or \"FILE: valid\". Exits with 1\n"
       "when any object is invalid. The schema itself is not checked first\n"
       "(see check-schema); a schema the validator cannot use is checked\n"
       "then, and its faults are printed.\n",
       {{"--schema", "SCHEMA", "the schema file (its kind told as for FILEs)"},
        {"--type", "TYPE", "the type name to validate as"},
        kFromOption},
       1,
       SIZE_MAX,
       RunValidate},
      {"check-schema", "qevtool check-schema [--from KIND] SCHEMA...",
       "check schemas against the schema of schemas",
       "Checks every object of each SCHEMA file against the schema of\n"
       "schemas, or \"SCHEMA: valid\". The messages are grouped by schema\n"
       "entry: a line at the entry naming the keyword and value at fault,\n"
       "then the messages of the kind of definition that got furthest (with\n"
       "-v, those of every other kind too). Exits with 1 when any schema is\n"
       "invalid.\n",
       {kFromOption},
       1,
       SIZE_MAX,
       RunCheckSchema},
      {"convert",
       "qevtool convert --to typea|text|json [--json-lines] [--from KIND] "
       "[-o FILE] FILE",
       "between TypeA, text and JSON",
       "Writes every object of FILE in the kind --to names, to standard\n"
       "output or -o FILE; nothing is written when any part fails.\n"
       "  typea  a TypeA 1.0 stream per object, each followed by a line feed\n"
       "  text   the create-from-text syntax, one text per object; binary\n"
       "         data, raw pointers and values past the syntax's limits are\n"
       "         errors naming their path\n"
       "  json   JSON, two spaces per level; several objects as one array,\n"
       "         or with --json-lines one object per line\n"
       "\n"
       "JSON objects, arrays, numbers and strings become dictionaries,\n"
       "arrays, numbers and byte strings (the UTF-8 bytes; a \\u escape\n"
       "becomes the UTF-8 bytes of its character, a surrogate pair of one\n"
       "character; \\u0000 is an error). true and false become the strings\n"
       "\"true\" and \"false\", which the type \"bool\" accepts. null is an\n"
       "error naming its JSON pointer. Back to JSON, Unicode strings, binary\n"
       "data, raw pointers and byte strings that are not UTF-8 are errors\n"
       "naming their path.\n",
       {{"--to", "KIND", "write typea, text or json"},
        {"--json-lines", nullptr, "with --to json: one object per line"},
        kFromOption,
        {"-o", "FILE", "write to FILE"}},
       1,
       1,
       RunConvert},
  };
  return commands;
}

const char kExitHelp[] =
    "Exit status: 0 success or valid, 1 invalid data or failed validation,\n"
    "2 usage, input/output or module errors.\n";

std::string ToolHelp() {
  std::string text =
      "Usage: qevtool [--module PATH] COMMAND [ARGUMENTS]\n"
      "\n"
      "Looks at, checks and converts property objects with the qev\n"
      "utilities module, run in the reference host.\n"
      "\n"
      "Commands:\n";
  for (const Command& command : Commands()) {
    std::string name = command.name;
    // Pads to a column of 14 characters: "check-schema" has 12 and gets two spaces. A name longer
    // than 14 would be cut off, so widen the column before adding one.
    name.resize(14, ' ');
    text += "  " + name + command.summary + "\n";
  }
  text += std::string("\n") + kFilesHelp +
          "\n"
          "Options:\n"
          "  --module PATH  the module to load; by default " +
          kModuleFileName +
          "\n"
          "                 beside the tool, else " QEV_TOOL_MODULE_RELPATH
          "\n"
          "                 from the tool's folder\n"
          "  --diagnostics json\n"
          "                 every message as a JSON object on a line of\n"
          "                 standard error (also after the command)\n"
          "  --help         this text; qevtool COMMAND --help for a command\n"
          "  --version      the versions of the tool and the module\n"
          "\n" +
          kExitHelp;
  return text;
}

std::string CommandHelp(const Command& command) {
  std::string text = std::string("Usage: ") + command.usage + "\n\n" +
                     command.help;
  // parse is left out because it reads its input as text in all cases, so the rules for telling a
  // file's kind do not apply to it.
  if (command.max_positional > 0 && command.run != RunParse) {
    text += std::string("\n") + kFilesHelp;
  }
  std::vector<Option> options = command.options;
  options.insert(options.end(), std::begin(kCommonOptions),
                 std::end(kCommonOptions));
  auto flag = [](const Option& option) {
    return std::string(option.name) +
           (option.takes_value() ? std::string(" ") + option.value : "");
  };
  // A first pass finds the widest flag so that the help texts line up. "--diagnostics FORMAT",
  // with 20 characters, sets the width for the present commands, and "-v" is padded with 18 spaces
  // to match.
  size_t width = 0;
  for (const Option& option : options) width = std::max(width, flag(option).size());
  text += "\nOptions:\n";
  for (const Option& option : options) {
    std::string line = flag(option);
    line.resize(width, ' ');
    text += "  " + line + "  " + option.help + "\n";
  }
  text += std::string("\n") + kExitHelp;
  return text;
}

// The tool's version, and the module's when it loads (else exit 2).
int Version(const Arguments& arguments) {
  std::string out = "qevtool " QEV_TOOL_VERSION "\n";
  int code = kExitOk;
  try {
    const std::string path = FindModule(arguments);
    Session session(path);
    const uint32_t version = session.module_version();
    out += "module " + EscapeControlBytes(path) + ", version " +
           std::to_string(version >> 16) + "." +
           std::to_string(version & 0xFFFF) + "\n";
  } catch (const ModuleFailure& failure) {
    // The failure goes into the normal output next to the tool's version, so that the version is
    // printed even when no module loads.
    out += "module: " + EscapeControlBytes(failure.what()) + "\n";
    code = kExitFailure;
  }
  WriteStdout(out);
  return code;
}

// Prints the problem and a hint, and answers the exit code for usage errors. With "get" the hint
// names 'qevtool get --help'; with a null command it is 'qevtool --help'.
int Usage(const std::string& problem, const char* command) {
  PrintError(problem);
  Diagnostic hint;
  hint.severity = Severity::kNote;
  hint.message = std::string("Try 'qevtool ") + (command ? command : "") +
                 (command ? " " : "") + "--help'.";
  Report(hint);
  return kExitFailure;
}

// Sets the diagnostic format from `--diagnostics FORMAT` wherever it stands
// among the arguments, before they are parsed, so that usage errors come in
// that format too; answers false for a format it does not know.
bool SetFormatFrom(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    // What follows "--" is positional, so a file named "--diagnostics" there must not change the
    // format.
    if (args[i] == "--") break;
    std::string value;
    if (args[i] == "--diagnostics" && i + 1 < args.size()) {
      value = args[i + 1];
    } else if (args[i].compare(0, 14, "--diagnostics=") == 0) {
      value = args[i].substr(14);
    } else {
      // Also taken by "--diagnostics" as the last argument: a missing value is no unknown format
      // and is left to the later parsing to report.
      continue;
    }
    if (value == "json") {
      SetDiagnosticFormat(DiagnosticFormat::kJson);
    } else if (value != "text") {
      return false;
    }
  }
  return true;
}

}  // namespace

// Expects the arguments without the program's name. Each stage returns early on its own errors,
// and the module is not loaded until the command line has been parsed.
int RunTool(const std::vector<std::string>& args) {
  if (!SetFormatFrom(args)) {
    return Usage("--diagnostics takes text or json", nullptr);
  }
  // Options before the command: --module, --diagnostics, --help, --version.
  size_t index = 0;
  Arguments global;
  // Stops at the first argument that does not begin with a dash. An empty argument and a lone "-"
  // stop it too, and are then looked up as command names.
  while (index < args.size() && args[index].compare(0, 1, "-") == 0 &&
         args[index] != "-") {
    const std::string& arg = args[index];
    if (arg == "--help" || arg == "-h") {
      WriteStdout(ToolHelp());
      return kExitOk;
    }
    if (arg == "--version") return Version(global);
    if (arg == "--module" && index + 1 < args.size()) {
      // Given more than once before the command, the last one wins; ParseArguments, in contrast,
      // refuses a repeated option after it.
      global.options["--module"] = args[index + 1];
      index += 2;
      continue;
    }
    if (arg.compare(0, 9, "--module=") == 0) {
      global.options["--module"] = arg.substr(9);
      ++index;
      continue;
    }
    if (arg == "--diagnostics" && index + 1 < args.size()) {
      // The value was already applied by SetFormatFrom, so the option and its value are just
      // stepped over.
      index += 2;
      continue;
    }
    if (arg.compare(0, 14, "--diagnostics=") == 0) {
      ++index;
      continue;
    }
    return Usage(arg == "--module" ? "--module needs a value"
                                   : "unknown option " + arg,
                 nullptr);
  }
  if (index == args.size()) return Usage("no command given", nullptr);
  const Command* command = nullptr;
  for (const Command& c : Commands()) {
    if (args[index] == c.name) command = &c;
  }
  if (command == nullptr) {
    return Usage("unknown command " + args[index], nullptr);
  }
  Arguments arguments;
  try {
    arguments = ParseArguments(*command, args, index + 1);
  } catch (const UsageError& error) {
    return Usage(error.what(), command->name);
  }
  if (arguments.Has("--help")) {
    WriteStdout(CommandHelp(*command));
    return kExitOk;
  }
  // The option after the command has priority: "--module a show --module b f" loads b.
  if (!arguments.Has("--module") && global.Has("--module")) {
    arguments.options["--module"] = global.Get("--module");
  }
  // Has to come before the command runs, as ReportSchemaFaults asks IsVerbose() how much to print.
  SetVerbose(arguments.Has("-v"));
  Context context(std::move(arguments));
  int code = kExitOk;
  try {
    // Loads the module before the command starts, so that a load failure is handled below, once,
    // instead of being caught by ForEachFile for every file.
    context.session();
    code = command->run(context);
  } catch (const UsageError& error) {
    return Usage(error.what(), command->name);
  } catch (const IoError& error) {
    PrintError(error.what());
    code = kExitFailure;
  } catch (const ModuleFailure& error) {
    PrintError(error.what());
    code = kExitFailure;
  } catch (const DataError& error) {
    PrintError(error.what());
    code = kExitInvalid;
  } catch (const std::bad_alloc&) {
    PrintError("out of memory");
    code = kExitFailure;
  }
  // By now the command's local objects have been destroyed, by its return or by the exception
  // leaving it. Anything left overrides even a successful result.
  if (!context.CheckNothingAlive()) code = kExitFailure;
  return code;
}

}  // namespace qevtool
