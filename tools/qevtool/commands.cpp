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
#include "escaping.h"
#include "input_files.h"
#include "json_conversion.h"
#include "module_session.h"
#include "progress.h"
#include "syntax_diagnosis.h"
#include "text_printer.h"

#ifndef QEV_TOOL_VERSION
#define QEV_TOOL_VERSION "0"
#endif
#if defined(_WIN32)
#define QEV_TOOL_MODULE_FILE "qevutils.dll"
#else
#define QEV_TOOL_MODULE_FILE "libqevutils.so"
#endif
#ifndef QEV_TOOL_MODULE_RELPATH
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

// Failures reading or writing files: printed as they are, exit 2.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Prints "qevtool: TEXT" on standard error, TEXT with its control bytes
// escaped.
void PrintError(const std::string& text) {
  std::fprintf(stderr, "qevtool: %s\n", EscapeControlBytes(text).c_str());
}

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

struct Arguments {
  std::map<std::string, std::string> options;  // given options, by name
  std::vector<std::string> positional;

  bool Has(const char* name) const { return options.count(name) != 0; }
  std::string Get(const char* name) const {
    auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
  }
};

class Context;
using CommandProc = int (*)(Context& context);

struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  const char* help;  // after the usage line, ending in a line feed
  std::vector<Option> options;
  size_t min_positional;
  size_t max_positional;
  CommandProc run;
};

// Options every command takes.
const Option kCommonOptions[] = {
    {"--module", "PATH", "the module to load (see qevtool --help)"},
    {"--help", nullptr, "this text"}};

const Option kFromOption = {"--from", "KIND",
                            "read every FILE as typea, text or json"};

Arguments ParseArguments(const Command& command,
                         const std::vector<std::string>& args, size_t first) {
  Arguments parsed;
  bool options_done = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    const size_t equals = arg.find('=');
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
      value = args[++i];
    }
    if (!option->takes_value() && value) {
      throw UsageError(name + " takes no value");
    }
    if (parsed.Has(option->name)) {
      throw UsageError(name + " is given twice");
    }
    parsed.options[option->name] = value.value_or("");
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
  return (path.size() >= 2 && path[1] == ':') ||
         (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string ToolDirectory() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return ".";
  std::string text(path, length);
  const size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool FileExists(const std::string& path) {
  return ::_access(path.c_str(), 0) == 0;
}

char* ResolvePath(const char* path) { return ::_fullpath(nullptr, path, 0); }
#else
constexpr char kSeparator = '/';

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

std::string ToolDirectory() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string text(path, static_cast<size_t>(length));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool FileExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

char* ResolvePath(const char* path) { return ::realpath(path, nullptr); }
#endif

// --module, else beside the tool, else where the installation puts it.
std::string FindModule(const Arguments& arguments) {
  if (arguments.Has("--module")) return arguments.Get("--module");
  const std::string directory = ToolDirectory();
  const std::string beside = directory + kSeparator + kModuleFileName;
  if (FileExists(beside)) return beside;
  const std::string relative = QEV_TOOL_MODULE_RELPATH;
  const std::string installed =
      relative.empty() || IsAbsolute(relative)
          ? relative
          : directory + kSeparator + relative;
  if (FileExists(installed)) {
    // "/prefix/lib/libqevutils.so" rather than "/prefix/bin/../lib/...".
    char* resolved = ResolvePath(installed.c_str());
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
  explicit Context(Arguments arguments)
      : arguments_(std::move(arguments)),
        progress_(Progress::StandardErrorIsTerminal()) {}

  const Arguments& args() const { return arguments_; }
  Progress& progress() { return progress_; }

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
  std::unique_ptr<Session> session_;
};

// --- Inputs ---------------------------------------------------------------

std::optional<FileKind> ForcedKind(const Arguments& arguments) {
  if (!arguments.Has("--from")) return std::nullopt;
  FileKind kind;
  if (!ParseFileKind(arguments.Get("--from"), &kind)) {
    throw UsageError("--from takes typea, text or json, not " +
                     arguments.Get("--from"));
  }
  return kind;
}

std::string ReadBytes(Context& context, const std::string& path) {
  std::string bytes;
  std::string error;
  if (!ReadInputFile(path, &bytes, &error, &context.progress())) {
    context.progress().End();
    throw IoError(error);
  }
  return bytes;
}

// The object of a create-from-text text; syntax errors throw SyntaxError.
Object ParseTextOf(Session& session, const std::string& name,
                   const std::string& text) {
  const size_t zero = FindZeroByte(text);
  if (zero != std::string::npos) {
    SyntaxDiagnosis diagnosis;
    diagnosis.offset = zero;
    diagnosis.reason = "zero byte in the text";
    throw SyntaxError(FormatSyntaxError(name, text, diagnosis));
  }
  size_t offset = 0;
  std::optional<Object> object = session.ParseText(text, &offset);
  if (!object) {
    throw SyntaxError(
        FormatSyntaxError(name, text, DiagnoseSyntaxError(text, offset)));
  }
  return std::move(*object);
}

// The objects of a TypeA stream. The streams the module writes hold no zero
// byte, and its reader would end a string at one: a zero byte is a syntax
// error at its place rather than a string cut short.
std::vector<Object> ReadTypeAOf(Session& session, const std::string& name,
                                const std::string& bytes) {
  const size_t zero = FindZeroByte(bytes);
  if (zero != std::string::npos) {
    SyntaxDiagnosis diagnosis;
    diagnosis.offset = zero;
    diagnosis.reason = "zero byte in the stream";
    throw SyntaxError(FormatSyntaxError(name, bytes, diagnosis));
  }
  return session.ReadTypeA(bytes);
}

// A file's failure that ends its processing, with the exit code it gives.
struct FileFailure {
  int code;
};

// Prints a failure met while reading or working on the file NAME and
// answers its exit code. Module reports while reading a TypeA stream are
// the stream's faults.
int ReportFileFailure(const std::string& name, bool reading_typea) {
  try {
    throw;
  } catch (const SyntaxError& error) {
    std::fputs(error.what(), stderr);
    return kExitInvalid;
  } catch (const DataError& error) {
    PrintError(name + ": " + error.what());
    return kExitInvalid;
  } catch (const IoError& error) {
    PrintError(error.what());
    return kExitFailure;
  } catch (const ModuleFailure& error) {
    PrintError(name + ": " + error.what());
    return reading_typea ? kExitInvalid : kExitFailure;
  }
}

// Every object of a file, read as its kind says. Prints what goes wrong and
// throws FileFailure.
std::vector<Object> LoadObjects(Context& context, const std::string& path) {
  const std::string name = DisplayName(path);
  const std::optional<FileKind> forced = ForcedKind(context.args());
  bool reading_typea = false;
  try {
    const std::string bytes = ReadBytes(context, path);
    const FileKind kind = forced ? *forced : DetectFileKind(path, bytes);
    Session& session = context.session();
    context.progress().Step("parsing");
    std::vector<Object> objects;
    switch (kind) {
      case FileKind::kTypeA:
        reading_typea = true;
        objects = ReadTypeAOf(session, name, bytes);
        if (objects.empty()) throw DataError("no object in the TypeA stream");
        break;
      case FileKind::kJson:
        objects.push_back(JsonToObject(session, bytes, name));
        break;
      case FileKind::kText:
        objects.push_back(ParseTextOf(session, name, bytes));
        break;
    }
    return objects;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    context.progress().End();
    throw FileFailure{ReportFileFailure(name, reading_typea)};
  }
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
      file_code = ReportFileFailure(DisplayName(path), false);
    }
    context.progress().End();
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
  std::string name = "<argument>";
  std::string text;
  if (!args.positional.empty()) {
    text = args.positional[0];
  } else {
    const std::string path = args.Has("-f") ? args.Get("-f") : "-";
    name = DisplayName(path);
    text = ReadBytes(context, path);
  }
  std::string out;
  try {
    Session& session = context.session();
    context.progress().Step("parsing");
    Object object = ParseTextOf(session, name, text);
    out = session.WriteTypeA(object.get()) + "\n";
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return ReportFileFailure(name, false);
  }
  context.progress().End();
  std::string error;
  if (!WriteOutputFile(args.Has("-o") ? args.Get("-o") : "-", out, &error)) {
    throw IoError(error);
  }
  return kExitOk;
}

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
      if (session.KindOf(object) != Kind::kDict) {
        PrintError(object_name +
                   ": the object is not a dictionary; paths start from one");
        code = kExitInvalid;
        continue;
      }
      QEVContainer value = session.DeepGet(object, value_path);
      if (value == nullptr) {
        PrintError(object_name + ": no value at " + value_path);
        code = kExitInvalid;
        continue;
      }
      out += PrintText(session, value, TextMode::kMarked);
    }
    WriteStdout(out);
    return code;
  });
}

// Prints "NAME: MESSAGE" lines, or "NAME: valid", with control bytes
// escaped.
void PrintVerdict(const std::string& name, bool valid,
                  const std::vector<std::string>& messages) {
  std::string out;
  const std::string shown = EscapeControlBytes(name);
  for (const std::string& message : messages) {
    out += shown + ": " + EscapeControlBytes(message) + "\n";
  }
  if (valid) out += shown + ": valid\n";
  WriteStdout(out);
}

int RunValidate(Context& context) {
  const Arguments& args = context.args();
  if (!args.Has("--schema") || !args.Has("--type")) {
    throw UsageError("validate needs --schema SCHEMA and --type TYPE");
  }
  // The schema is read as its file says, whatever --from says of the files.
  std::vector<Object> schemas;
  const std::string schema_path = args.Get("--schema");
  {
    int code = ForEachFile(context, {schema_path}, [&](const std::string&) {
      const std::string bytes = ReadBytes(context, schema_path);
      const FileKind kind = DetectFileKind(schema_path, bytes);
      Session& session = context.session();
      if (kind == FileKind::kTypeA) {
        schemas = ReadTypeAOf(session, DisplayName(schema_path), bytes);
      } else if (kind == FileKind::kJson) {
        schemas.push_back(JsonToObject(session, bytes, DisplayName(schema_path)));
      } else {
        schemas.push_back(
            ParseTextOf(session, DisplayName(schema_path), bytes));
      }
      return kExitOk;
    });
    if (code != kExitOk) return code;
    if (schemas.size() != 1) {
      PrintError(DisplayName(schema_path) + ": a schema file holds one object");
      return kExitFailure;
    }
  }
  Session& session = context.session();
  Object validator = session.NewValidator(schemas[0].get());
  const std::string type = args.Get("--type");
  return ForEachFile(context, args.positional, [&](const std::string& path) {
    std::vector<Object> objects = LoadObjects(context, path);
    context.progress().Step("validating");
    int code = kExitOk;
    for (size_t i = 0; i < objects.size(); ++i) {
      std::vector<std::string> messages;
      const bool valid =
          session.Validate(validator.get(), objects[i].get(), type, &messages);
      PrintVerdict(ObjectName(DisplayName(path), i, objects.size()), valid,
                   messages);
      if (!valid) code = kExitInvalid;
    }
    return code;
  });
}

int RunCheckSchema(Context& context) {
  return ForEachFile(context, context.args().positional,
                     [&](const std::string& path) {
    std::vector<Object> objects = LoadObjects(context, path);
    Session& session = context.session();
    context.progress().Step("checking");
    int code = kExitOk;
    for (size_t i = 0; i < objects.size(); ++i) {
      std::vector<std::string> messages;
      const bool valid = session.ValidateSchema(objects[i].get(), &messages);
      PrintVerdict(ObjectName(DisplayName(path), i, objects.size()), valid,
                   messages);
      if (!valid) code = kExitInvalid;
    }
    return code;
  });
}

int RunConvert(Context& context) {
  const Arguments& args = context.args();
  if (!args.Has("--to")) throw UsageError("convert needs --to typea|text|json");
  FileKind to;
  if (!ParseFileKind(args.Get("--to"), &to)) {
    throw UsageError("--to takes typea, text or json, not " + args.Get("--to"));
  }
  ForcedKind(args);
  const std::string& path = args.positional[0];
  std::string out;
  const int code = ForEachFile(context, {path}, [&](const std::string&) {
    std::vector<Object> objects = LoadObjects(context, path);
    Session& session = context.session();
    context.progress().Step("converting");
    for (const Object& object : objects) {
      switch (to) {
        case FileKind::kTypeA:
          out += session.WriteTypeA(object.get()) + "\n";
          break;
        case FileKind::kText:
          out += PrintText(session, object.get(), TextMode::kStrict);
          break;
        case FileKind::kJson:
          out += ObjectToJson(session, object.get());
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

const char kFilesHelp[] =
    "A FILE is a TypeA stream when it begins with a version header\n"
    "(POSStreamerTypeA_Version1.0 and a space), JSON when its name ends in\n"
    ".json, and create-from-text otherwise; --from KIND (typea, text, json)\n"
    "says so instead. \"-\" is standard input.\n";

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"parse", "qevtool parse [TEXT | -f FILE] [-o FILE]",
       "create-from-text to a TypeA stream",
       "Parses TEXT, or the text of FILE (\"-\": standard input, also when\n"
       "neither is given), and writes the object as a TypeA 1.0 stream,\n"
       "followed by a line feed, to standard output or to -o FILE.\n",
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
       "and prints each message on a line of its own behind the file's name,\n"
       "or \"FILE: valid\". Exits with 1 when any object is invalid. The\n"
       "schema itself is not checked: see check-schema.\n",
       {{"--schema", "SCHEMA", "the schema file (its kind told as for FILEs)"},
        {"--type", "TYPE", "the type name to validate as"},
        kFromOption},
       1,
       SIZE_MAX,
       RunValidate},
      {"check-schema", "qevtool check-schema [--from KIND] SCHEMA...",
       "check schemas against the schema of schemas",
       "Checks every object of each SCHEMA file against the schema of\n"
       "schemas and prints every message behind the file's name, or\n"
       "\"SCHEMA: valid\". Exits with 1 when any schema is invalid.\n",
       {kFromOption},
       1,
       SIZE_MAX,
       RunCheckSchema},
      {"convert", "qevtool convert --to typea|text|json [--from KIND] [-o FILE] FILE",
       "between TypeA, text and JSON",
       "Writes every object of FILE in the kind --to names, to standard\n"
       "output or -o FILE; nothing is written when any part fails.\n"
       "  typea  a TypeA 1.0 stream per object, each followed by a line feed\n"
       "  text   the create-from-text syntax; binary data, raw pointers and\n"
       "         values past the syntax's limits are errors naming their path\n"
       "  json   JSON, two spaces per level\n"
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
          "  --help         this text; qevtool COMMAND --help for a command\n"
          "  --version      the versions of the tool and the module\n"
          "\n" +
          kExitHelp;
  return text;
}

std::string CommandHelp(const Command& command) {
  std::string text = std::string("Usage: ") + command.usage + "\n\n" +
                     command.help;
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
    out += "module: " + EscapeControlBytes(failure.what()) + "\n";
    code = kExitFailure;
  }
  WriteStdout(out);
  return code;
}

int Usage(const std::string& problem, const char* command) {
  PrintError(problem);
  std::fprintf(stderr, "Try 'qevtool %s%s--help'.\n", command ? command : "",
               command ? " " : "");
  return kExitFailure;
}

}  // namespace

int RunTool(const std::vector<std::string>& args) {
  // Options before the command: --module, --help, --version.
  size_t index = 0;
  Arguments global;
  while (index < args.size() && args[index].compare(0, 1, "-") == 0 &&
         args[index] != "-") {
    const std::string& arg = args[index];
    if (arg == "--help" || arg == "-h") {
      WriteStdout(ToolHelp());
      return kExitOk;
    }
    if (arg == "--version") return Version(global);
    if (arg == "--module" && index + 1 < args.size()) {
      global.options["--module"] = args[index + 1];
      index += 2;
      continue;
    }
    if (arg.compare(0, 9, "--module=") == 0) {
      global.options["--module"] = arg.substr(9);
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
  if (!arguments.Has("--module") && global.Has("--module")) {
    arguments.options["--module"] = global.Get("--module");
  }
  Context context(std::move(arguments));
  int code = kExitOk;
  try {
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
  if (!context.CheckNothingAlive()) code = kExitFailure;
  return code;
}

}  // namespace qevtool
