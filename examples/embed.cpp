// qev-embed [MODULE]
//
// A host program on qev/client.hpp: loads the utilities module, builds a
// dictionary, validates it against a schema, streams it to a temporary file
// and reads it back. MODULE defaults to the path the build gave (if any).
#include <cstdio>
#include <exception>
#include <string>

#include "qev/client.hpp"

namespace client = qev::client;

namespace {

const char kSchema[] =
    "< Settings < category dict required < name string size Size >\n"
    "                         optional < tags Tags > >\n"
    "  Size < category int min 1 max 100 >\n"
    "  Tags < category array membertype string > >";

int Run(const std::string& module_path) {
  client::Session session(module_path);  // a fast broker of its own

  // Objects from C++ values; each handle holds one reference.
  client::Dict settings{{"name", "embed"},
                        {"size", 12},
                        {"tags", client::Array{"small", "demo"}}};

  client::Validator validator(client::CreateFromText(kSchema));
  // A check of our own on top of the schema's: sizes must be even.
  validator.OnType("Size", [](const client::Object& value, std::string_view,
                              std::string& message) {
    if (static_cast<int>(value.number()) % 2 == 0) return true;
    message = "the size must be even";
    return false;
  });
  client::Validation result = validator.Validate(settings, "Settings");
  std::printf("Settings: %s\n", result.valid ? "valid" : "invalid");
  for (const std::string& message : result) {
    std::printf("  %s\n", message.c_str());
  }

  // Into a temporary file, deleted with its stream, and back.
  client::Streamer streamer;
  client::Stream file = client::Stream::TempFile("embed", "typea");
  streamer.Write(file, settings);
  file.Rewind();
  std::printf("%s\n", file.ReadAll().c_str());
  file.Rewind();
  client::Object copy = streamer.Read(file);
  std::printf("read back: %s\n", copy == settings ? "equal" : "DIFFERENT");
  for (const auto& [key, value] : copy.as<client::Dict>()) {
    std::printf("  %.*s: %s\n", static_cast<int>(key.size()), key.data(),
                client::KindName(value.kind()));
  }
  return result.valid && copy == settings ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef QEV_MODULE_PATH
  std::string module_path = QEV_MODULE_PATH;
#else
  std::string module_path;
#endif
  if (argc > 1) module_path = argv[1];
  if (module_path.empty() || argc > 2) {
    std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
    return 2;
  }
  try {
    return Run(module_path);
  } catch (const client::Error& error) {
    // The failing procedure and the module's message.
    std::fprintf(stderr, "qev-embed: %s\n", error.what());
    return 2;
  }
}
