// The validator on arbitrary texts: the input up to its first zero byte is a
// schema, what follows (up to the next zero byte) a value, both in the
// create-from-text syntax; without a zero byte the schema is validated
// against itself. The schema goes through ValidateSchema and
// NewPOSStructValidator, and the value is validated against each of the
// schema's top-level type names, twice: both calls must answer alike, with
// the same messages, and a valid answer comes without messages.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "qev/qev.h"
#include "support/proc_table.h"

namespace {

QEV_TEST_PROC_TABLE(ValidatorProcs, POS_VALIDATOR_INTERFACE,
                    POS_VALIDATOR_METHODS);
QEV_TEST_PROC_TABLE(StructValidatorProcs, POS_STRUCT_VALIDATOR_INTERFACE,
                    POS_STRUCT_VALIDATOR_METHODS);
QEV_TEST_PROC_TABLE(DictProcs, POS_DICT_INTERFACE, POS_DICT_METHODS);
QEV_TEST_PROC_TABLE(IteratorProcs, POS_DICT_ITERATOR_INTERFACE,
                    POS_DICT_ITERATOR_METHODS);

// At most this many type names are tried per input, so that a schema of
// many definitions costs no more than a few.
constexpr int kMaxTypeNames = 8;

// The error procedure has no context; the messages of the running call.
std::vector<std::string>* g_messages = nullptr;

void QEV_CALL Collect(const char* message) {
  qev_fuzz::Check(message != nullptr, "a null message");
  if (g_messages != nullptr) g_messages->push_back(message);
}

struct Outcome {
  int32_t result = -1;
  std::vector<std::string> messages;
  size_t reports = 0;
};

struct State {
  qev_fuzz::FuzzHost host;
  POSObjectCreateFromTextProc create = nullptr;
  ValidatorProcs validators;
  StructValidatorProcs structs;
  DictProcs dicts;
  IteratorProcs iterators;

  State()
      : create(host.Find<POSObjectCreateFromTextProc>(
            POS_OBJECT_STATICS, "CreateFromText",
            "POSObjectCreateFromTextProc")),
        validators(host.broker()),
        structs(host.broker()),
        dicts(host.broker()),
        iterators(host.broker()) {
    qev_fuzz::Check(validators.complete() && structs.complete() &&
                        dicts.complete() && iterators.complete(),
                    "validator or dictionary procedures not published");
  }

  // The first kMaxTypeNames keys of `schema` when it is a dictionary.
  std::vector<std::string> TypeNames(QEVContainer schema) {
    std::vector<std::string> names;
    if (dicts.IsPOSDict(schema) != 1) return names;
    const qevhost::ContainerRef iterator(iterators.NewPOSDictIterator(schema));
    qev_fuzz::Check(static_cast<bool>(iterator), "no dictionary iterator");
    for (iterators.Begin(iterator.get());
         iterators.IsDone(iterator.get()) == 0 &&
         names.size() < static_cast<size_t>(kMaxTypeNames);
         iterators.Next(iterator.get())) {
      const char* key = iterators.CurKey(iterator.get());
      qev_fuzz::Check(key != nullptr, "an iterator answered a null key");
      names.emplace_back(key);
    }
    return names;
  }

  Outcome Validate(QEVContainer validator, QEVContainer value,
                   const std::string& type_name) {
    Outcome outcome;
    const size_t reports_before = host.broker().reports().size();
    const qevhost::Atom name(type_name);
    qev_fuzz::Check(static_cast<bool>(name), "no atom");
    g_messages = &outcome.messages;
    outcome.result =
        validators.Validate(validator, value, name.get(), Collect);
    g_messages = nullptr;
    outcome.reports = host.broker().reports().size() - reports_before;
    return outcome;
  }

  void Run(const std::string& schema_text, const std::string* value_text) {
    const qevhost::ContainerRef schema(create(schema_text.c_str(), nullptr));
    if (!schema) return;
    qevhost::ContainerRef value;
    if (value_text != nullptr) {
      value = qevhost::ContainerRef(create(value_text->c_str(), nullptr));
      if (!value) return;
    }
    const QEVContainer checked = value ? value.get() : schema.get();

    std::vector<std::string> schema_messages;
    g_messages = &schema_messages;
    const int32_t schema_valid = structs.ValidateSchema(schema.get(), Collect);
    g_messages = nullptr;
    qev_fuzz::Check(schema_valid == 0 || schema_valid == 1,
                    "ValidateSchema answered neither 0 nor 1");
    qev_fuzz::Check(schema_valid == 0 || schema_messages.empty(),
                    "a valid schema with messages");

    const qevhost::ContainerRef validator(
        structs.NewPOSStructValidator(schema.get()));
    if (!validator) return;
    for (const std::string& type_name : TypeNames(schema.get())) {
      const Outcome first = Validate(validator.get(), checked, type_name);
      qev_fuzz::Check(first.result == 0 || first.result == 1,
                      "Validate answered neither 0 nor 1");
      qev_fuzz::Check(first.result == 0 || first.messages.empty(),
                      "a valid value with messages");
      const Outcome second = Validate(validator.get(), checked, type_name);
      qev_fuzz::Check(second.result == first.result &&
                          second.messages == first.messages &&
                          second.reports == first.reports,
                      "two validations of one value answered differently");
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qev_fuzz::TheState<State>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  State& state = qev_fuzz::TheState<State>();
  const std::string schema_text = qev_fuzz::TextOf(data, size);
  const bool has_value = schema_text.size() < size;
  const std::string value_text =
      has_value ? qev_fuzz::TextOf(data + schema_text.size() + 1,
                                   size - schema_text.size() - 1)
                : std::string();
  const std::string* value = has_value ? &value_text : nullptr;
  qev_fuzz::RunChecked(state.host, [&] { state.Run(schema_text, value); });
  return 0;
}
