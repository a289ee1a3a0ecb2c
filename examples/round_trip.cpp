// qev-round-trip MODULE OBJECT SCHEMA TYPE [PATH...]
//
// Loads the utilities module into the reference host as any host would and
// runs it on a property object written in the create-from-text syntax:
// checks the schema itself, validates the object against TYPE, prints the
// values that the deep-get PATHs reach, writes the object as TypeA 1.0 text,
// reads the text back and compares it with the original. Exits non-zero when
// any step fails or the host has anything left alive at the end.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "qev/pos.h"
#include "qev/streamer.h"
#include "qev/validator.h"
#include "qevhost/broker.h"
#include "qevhost/handles.h"
#include "qevhost/module.h"

namespace {

bool ReadFile(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

void PrintMessage(const char* message) { std::printf("  %s\n", message); }

// The published procedures this program calls, looked up by the names they
// were registered under.
struct Procs {
  POSObjectCreateFromTextProc create_from_text;
  POSDictDeepGetProc deep_get;
  POSStringIsPOSStringProc is_string;
  POSStringGetProc string_get;
  POSStructValidatorValidateSchemaProc validate_schema;
  POSStructValidatorNewStructValidatorProc new_validator;
  POSValidatorValidateProc validate;
  POSStreamerNewPOSStreamerProc new_streamer;
  POSStreamerSerializeProc serialize;
  POSStreamerDeserializeProc deserialize;

  explicit Procs(const qevhost::Broker& broker)
      : create_from_text(broker.Find<POSObjectCreateFromTextProc>(
            POS_OBJECT_STATICS, "CreateFromText",
            "POSObjectCreateFromTextProc")),
        deep_get(broker.Find<POSDictDeepGetProc>(POS_DICT_INTERFACE, "DeepGet",
                                                 "POSDictDeepGetProc")),
        is_string(broker.Find<POSStringIsPOSStringProc>(
            POS_STRING_INTERFACE, "IsPOSString", "POSStringIsPOSStringProc")),
        string_get(broker.Find<POSStringGetProc>(POS_STRING_INTERFACE, "Get",
                                                 "POSStringGetProc")),
        validate_schema(broker.Find<POSStructValidatorValidateSchemaProc>(
            POS_STRUCT_VALIDATOR_INTERFACE, "ValidateSchema",
            "POSStructValidatorValidateSchemaProc")),
        new_validator(broker.Find<POSStructValidatorNewStructValidatorProc>(
            POS_STRUCT_VALIDATOR_INTERFACE, "NewPOSStructValidator",
            "POSStructValidatorNewStructValidatorProc")),
        validate(broker.Find<POSValidatorValidateProc>(
            POS_VALIDATOR_INTERFACE, "Validate", "POSValidatorValidateProc")),
        new_streamer(broker.Find<POSStreamerNewPOSStreamerProc>(
            POS_STREAMER_INTERFACE, "NewPOSStreamer",
            "POSStreamerNewPOSStreamerProc")),
        serialize(broker.Find<POSStreamerSerializeProc>(
            POS_STREAMER_INTERFACE, "Serialize", "POSStreamerSerializeProc")),
        deserialize(broker.Find<POSStreamerDeserializeProc>(
            POS_STREAMER_INTERFACE, "Deserialize",
            "POSStreamerDeserializeProc")) {}

  bool complete() const {
    return create_from_text && deep_get && is_string && string_get &&
           validate_schema && new_validator && validate && new_streamer &&
           serialize && deserialize;
  }
};

// Parses a file's text; on a syntax error says where it stands.
qevhost::ContainerRef Parse(const Procs& procs, const char* path) {
  std::string text;
  if (!ReadFile(path, &text)) {
    std::printf("cannot read %s\n", path);
    return {};
  }
  const char* error_position = nullptr;
  qevhost::ContainerRef object(
      procs.create_from_text(text.c_str(), &error_position));
  if (!object) {
    const size_t offset =
        error_position ? static_cast<size_t>(error_position - text.c_str()) : 0;
    std::printf("%s: syntax error at byte %zu\n", path, offset);
  }
  return object;
}

bool ValidateObject(const Procs& procs, QEVContainer schema,
                    QEVContainer object, const char* type) {
  std::printf("schema check:\n");
  if (!procs.validate_schema(schema, PrintMessage)) return false;
  std::printf("  valid\n");
  qevhost::ContainerRef validator(procs.new_validator(schema));
  if (!validator) return false;
  qevhost::Atom type_name(type);
  std::printf("validation as %s:\n", type);
  const bool valid =
      procs.validate(validator.get(), object, type_name.get(), PrintMessage);
  if (valid) std::printf("  valid\n");
  return valid;
}

void PrintPaths(const Procs& procs, QEVContainer object, int count,
                char** paths) {
  for (int i = 0; i < count; ++i) {
    qevhost::Atom path(paths[i]);
    QEVContainer value = procs.deep_get(object, path.get());
    const char* text = value == nullptr         ? "(nothing)"
                       : procs.is_string(value) ? procs.string_get(value)
                                                : "(not a string)";
    std::printf("%s = %s\n", paths[i], text);
  }
}

// Writes the object as TypeA text, prints it, reads it back and compares.
bool RoundTrip(const Procs& procs, QEVContainer object) {
  qevhost::ContainerRef streamer(procs.new_streamer());
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  if (!streamer || !stream) return false;
  if (!procs.serialize(streamer.get(), stream.get(), object, nullptr)) {
    return false;
  }
  stream.Rewind();
  std::printf("TypeA text:\n%s\n", stream.ReadAll().c_str());
  stream.Rewind();
  qevhost::ContainerRef copy(procs.deserialize(streamer.get(), stream.get()));
  if (!copy) return false;
  auto is_equal = reinterpret_cast<POSObjectIsEqualProc>(
      qevhost::GetMethod(object, "IsEqual", "POSObjectIsEqualProc"));
  const bool equal = is_equal && is_equal(object, copy.get());
  std::printf("read back: %s\n", equal ? "equal" : "DIFFERENT");
  return equal;
}

bool Run(const qevhost::Broker& broker, int argc, char** argv) {
  qevhost::Module module;
  if (!module.Load(argv[1])) {
    std::printf("cannot load %s: %s\n", argv[1], module.error().c_str());
    return false;
  }
  if (!module.Initialize(broker)) {
    std::printf("the module did not initialise\n");
    return false;
  }
  bool ok = false;
  {
    const Procs procs(broker);
    qevhost::ContainerRef object;
    qevhost::ContainerRef schema;
    if (procs.complete()) {
      object = Parse(procs, argv[2]);
      schema = Parse(procs, argv[3]);
    }
    ok = object && schema &&
         ValidateObject(procs, schema.get(), object.get(), argv[4]);
    if (ok) {
      PrintPaths(procs, object.get(), argc - 5, argv + 5);
      ok = RoundTrip(procs, object.get());
    }
  }
  for (const std::string& report : broker.reports()) {
    std::printf("reported: %s\n", report.c_str());
  }
  module.Terminate();
  return module.Unload() && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s MODULE OBJECT SCHEMA TYPE [PATH...]\n",
                 argv[0]);
    return 2;
  }
  bool ok = false;
  qevhost::LiveCounts live;
  {
    // A program that embeds the module runs on a fast broker; its live counts
    // are found by walking the broker's records once, at the end.
    qevhost::Broker broker(qevhost::BrokerMode::kFast);
    ok = Run(broker, argc, argv);
    live = broker.live();
  }
  if (!live.AllZero()) {
    std::printf("left alive in the host: %s\n", live.ToString().c_str());
    ok = false;
  }
  std::printf("%s\n", ok ? "round trip passed" : "round trip FAILED");
  return ok ? 0 : 1;
}
