/*
 * Runs the tool's work through procedure tables looked up on the broker once the module is
 * initialised. Objects the module makes come back as bare containers, and Hold wraps them so that
 * an exception on the way out releases them. Failures reach the session as a null answer or as
 * text in the broker's report list; Fail and CheckReports turn either into a ModuleFailure and
 * empty the list, so that one call's reports are not blamed on the next. Validation messages take
 * a separate path, through a callback and a thread-local pointer. After the module is terminated
 * the tables must not be used.
 */
#include "module_session.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "qev/client.hpp"
#include "view_stream.h"

namespace qevtool {

// The published procedures the tool calls: the client's tables, filled from
// the interfaces' row lists.
struct Session::Procs {
  qev::client::detail::StaticsProcs statics;
  qev::client::detail::NumberProcs number;
  qev::client::detail::StringObjectProcs string;
  qev::client::detail::UnicodeStringProcs unicode;
  qev::client::detail::BinDataProcs bin_data;
  qev::client::detail::RawPointerProcs raw_pointer;
  qev::client::detail::ArrayProcs array;
  qev::client::detail::DictProcs dict;
  qev::client::detail::DictIteratorProcs iterator;
  qev::client::detail::StreamerProcs streamer;
  // Validators are made, and schemas checked, through struct_validator; this table then runs a
  // validator on a value.
  qev::client::detail::ValidatorProcs validator;
  qev::client::detail::StructValidatorProcs struct_validator;
};

namespace {

// The validator's error procedure has no context: messages go to the list
// of the validation running on this thread.
thread_local std::vector<std::string>* current_messages = nullptr;

// A null message is stored as an empty string, since building a std::string from null is
// undefined. A message that arrives while no CollectingMessages is alive is dropped.
void QEV_CALL CollectMessage(const char* message) {
  if (current_messages != nullptr) {
    current_messages->emplace_back(message != nullptr ? message : "");
  }
}

// Points CollectMessage at a list for the length of a scope, exceptions included. The destructor
// resets the pointer to null rather than to an earlier list, so scopes on one thread must not
// nest. The list is emptied first, so it ends up with this run's messages alone.
class CollectingMessages {
 public:
  explicit CollectingMessages(std::vector<std::string>* messages) {
    messages->clear();
    current_messages = messages;
  }
  ~CollectingMessages() { current_messages = nullptr; }
};

}  // namespace

Object Hold(QEVContainer container) { return Object(container); }

// broker_ is bound to *own_broker_, which works because the class declares own_broker_ first;
// members are initialised in declaration order, whatever the order written here.
Session::Session(const std::string& module_path)
    : own_broker_(
          std::make_unique<qevhost::Broker>(qevhost::BrokerMode::kFast)),
      broker_(*own_broker_),
      procs_(std::make_unique<Procs>()) {
  if (!module_.Load(module_path)) {
    throw ModuleFailure("cannot load " + module_path + ": " + module_.error());
  }
  if (!module_.Initialize(broker_)) {
    throw ModuleFailure("cannot load " + module_path +
                        ": the module did not initialise");
  }
  // A constructor that throws never runs its class's destructor, so the initialised module has to
  // be terminated here before the exception goes on.
  try {
    FindProcs(module_path);
  } catch (...) {
    module_.Terminate();
    throw;
  }
}

// own_broker_ stays null and module_ is never loaded, so a throw from FindProcs leaves no module
// of this session's to terminate.
Session::Session(qevhost::Broker& broker)
    : broker_(broker), procs_(std::make_unique<Procs>()) {
  FindProcs("the module");
}

// All tables are filled before the check, so `missing` gathers the gaps of every interface and the
// exception names the last of them.
void Session::FindProcs(const std::string& what) {
  const QEVLookupProc lookup = broker_.lookup();
  std::vector<std::string> missing;  // "Interface::Method", in table order
  procs_->statics.Fill(lookup, &missing);
  procs_->number.Fill(lookup, &missing);
  procs_->string.Fill(lookup, &missing);
  procs_->unicode.Fill(lookup, &missing);
  procs_->bin_data.Fill(lookup, &missing);
  procs_->raw_pointer.Fill(lookup, &missing);
  procs_->array.Fill(lookup, &missing);
  procs_->dict.Fill(lookup, &missing);
  procs_->iterator.Fill(lookup, &missing);
  procs_->streamer.Fill(lookup, &missing);
  procs_->validator.Fill(lookup, &missing);
  procs_->struct_validator.Fill(lookup, &missing);
  if (!missing.empty()) {
    // The last one missing, as "Interface Method".
    std::string row = missing.back();
    // Relies on the "::" in each entry: without it find answers npos and replace throws
    // std::out_of_range instead of the ModuleFailure below.
    row.replace(row.find("::"), 2, " ");
    throw ModuleFailure("cannot load " + what + ": it publishes no " + row);
  }
}

// Also runs after Shutdown, and for a session on a caller's broker, where module_ was never
// loaded; Module::Terminate has to accept both.
Session::~Session() { module_.Terminate(); }

// The counts are taken after termination, so what the module lets go of while terminating is no
// longer among them.
qevhost::LiveCounts Session::Shutdown() {
  module_.Terminate();
  return broker_.live();
}

// The reports are copied before the list is cleared, because the exception text comes from them.
// The oldest one is thrown and later ones are dropped.
void Session::Fail(const char* fallback) {
  std::vector<std::string> reports = broker_.reports();
  broker_.ClearReports();
  throw ModuleFailure(reports.empty() ? fallback : reports.front());
}

// The empty fallback is never used, as Fail finds the same non-empty list.
void Session::CheckReports() {
  if (!broker_.reports().empty()) Fail("");
}

std::optional<Object> Session::ParseText(const std::string& text,
                                         size_t* error_offset) {
  // The module builds every value before the error and then releases them
  // all (about 60 bytes a value for an array of numbers); the scan of its
  // grammar finds the same error holding nothing.
  qev::client::detail::SyntaxScan scan(text);
  // An error found here leaves the module uncalled, so there is no object to release and no report
  // to clear.
  if (scan.Run()) {
    *error_offset = scan.offset();
    return std::nullopt;
  }
  const char* position = nullptr;
  QEVContainer object = procs_->statics.CreateFromText(text.c_str(), &position);
  if (object != nullptr) return Hold(object);
  // Null with no position is a failure of the call, not a syntax error, so it throws. With a
  // position, the distance from the start of the text is the offset: a pointer to the sixth byte
  // gives 5.
  if (position == nullptr) Fail("CreateFromText failed");
  *error_offset = static_cast<size_t>(position - text.c_str());
  return std::nullopt;
}

// `position` is an offset into the whole of `bytes`. For an object in bytes 3 to 9 after three
// spaces, the loop skips to 3, records 3, restarts the view there, and continues from 10 where the
// reader stopped. Input that is empty or all whitespace gives an empty vector; LoadFile makes that
// an error itself.
std::vector<Object> Session::ReadTypeA(std::string_view bytes,
                                       uint32_t max_object_size,
                                       std::vector<size_t>* starts) {
  QEVStream raw = nullptr;
  ViewStream* view = nullptr;
  const std::string error =
      ViewStream::Open(broker_, bytes, max_object_size, &raw, &view);
  if (view == nullptr) {
    throw ModuleFailure("cannot make the input stream: " + error);
  }
  const qevhost::StreamRef stream(raw);
  if (!stream) throw ModuleFailure("cannot hold the input stream");
  Object streamer = Hold(procs_->streamer.NewPOSStreamer());
  if (!streamer) Fail("NewPOSStreamer failed");
  std::vector<Object> objects;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  };
  size_t position = 0;
  for (;;) {
    // Whitespace, runs of spaces (a padded stream) eight bytes at a time.
    while (position < bytes.size()) {
      // The length test keeps memcmp inside `bytes`. A run of 19 spaces takes two steps of eight
      // and three of one.
      if (bytes.size() - position >= 8 &&
          std::memcmp(bytes.data() + position, "        ", 8) == 0) {
        position += 8;
      } else if (is_space(bytes[position])) {
        ++position;
      } else {
        break;
      }
    }
    if (position == bytes.size()) break;
    view->Restart(position);
    // Recorded before the read, so on success starts[i] belongs to objects[i]; after a failure the
    // last entry is the object that could not be read. The vector is appended to, not cleared.
    if (starts != nullptr) starts->push_back(position);
    QEVContainer object =
        procs_->streamer.Deserialize(streamer.get(), stream.get());
    // Fail is not used here because the exception must also carry the stop offset, from which
    // ReportTypeAFailure places its caret.
    if (object == nullptr) {
      // The reader leaves the stream after the last byte it took.
      const auto stopped = static_cast<size_t>(view->position());
      std::vector<std::string> reports = broker_.reports();
      broker_.ClearReports();
      throw TypeAReadFailure(
          reports.empty() ? "Deserialize failed" : reports.front(), stopped);
    }
    objects.push_back(Hold(object));
    // The reader stops right after the object; an object always ends past
    // where it began, or it would be read again and again.
    const uint64_t end = view->position();
    if (end <= position) {
      throw ModuleFailure("Deserialize did not move past byte " +
                          std::to_string(position));
    }
    position = static_cast<size_t>(end);
  }
  return objects;
}

std::string Session::WriteTypeA(QEVContainer object) {
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  Object streamer = Hold(procs_->streamer.NewPOSStreamer());
  if (!stream || !streamer) Fail("cannot make a streamer");
  if (!procs_->streamer.Serialize(streamer.get(), stream.get(), object,
                                  nullptr)) {
    Fail("Serialize failed");
  }
  // Writing moved the stream's position, so it goes back to the first byte before the contents are
  // read.
  stream.Rewind();
  return stream.ReadAll();
}

// Null is answered first, so the module is not asked about an empty slot. The first test that
// matches decides, and a container that matches none is kOther.
Kind Session::KindOf(QEVContainer object) const {
  if (object == nullptr) return Kind::kNone;
  if (procs_->dict.IsPOSDict(object)) return Kind::kDict;
  if (procs_->array.IsPOSArray(object)) return Kind::kArray;
  if (procs_->string.IsPOSString(object)) return Kind::kString;
  if (procs_->number.IsPOSNumber(object)) return Kind::kNumber;
  if (procs_->unicode.IsPOSUnicodeString(object)) return Kind::kUnicodeString;
  if (procs_->bin_data.IsPOSBinData(object)) return Kind::kBinData;
  if (procs_->raw_pointer.IsPOSRawPointer(object)) return Kind::kRawPointer;
  return Kind::kOther;
}

// The value is handed back only after the check, so a result that came with a report is never
// mistaken for a real number. Count and RawPointer work the same way.
double Session::Number(QEVContainer object) {
  const double value = procs_->number.Get(object);
  CheckReports();
  return value;
}

std::string Session::String(QEVContainer object) {
  std::string text = procs_->string.Get(object);
  CheckReports();
  return text;
}

// Copies up to the terminating zero unit. Units are not decoded: a character outside the basic
// plane stays two surrogates.
std::u16string Session::UnicodeString(QEVContainer object) {
  const uint16_t* units = procs_->unicode.Get(object);
  if (units == nullptr) Fail("GetUnicodeString failed");
  std::u16string text;
  for (; *units != 0; ++units) text.push_back(static_cast<char16_t>(*units));
  return text;
}

std::string Session::BinDataType(QEVContainer object) {
  const char* name = procs_->bin_data.GetTypeName(object);
  if (name == nullptr) Fail("GetTypeName failed");
  return name;
}

// The view points into the object's own storage, so the caller must keep the object alive while
// using it. For size 0 the pointer is ignored and an empty view returned.
std::string_view Session::BinDataBytes(QEVContainer object) {
  const uint32_t size = procs_->bin_data.GetSize(object);
  const void* bytes = procs_->bin_data.GetBinData(object);
  CheckReports();
  if (size == 0) return {};
  return std::string_view(static_cast<const char*>(bytes), size);
}

uintptr_t Session::RawPointer(QEVContainer object) {
  void* pointer = procs_->raw_pointer.GetRawPointer(object);
  CheckReports();
  return reinterpret_cast<uintptr_t>(pointer);
}

uint32_t Session::Count(QEVContainer array) {
  const uint32_t count = procs_->array.Count(array);
  CheckReports();
  return count;
}

// Null is a valid answer, an empty slot; only a report tells a failed call from one.
QEVContainer Session::At(QEVContainer array, uint32_t index) {
  QEVContainer element = procs_->array.GetAt(array, index);
  CheckReports();
  return element;
}

// The iterator supplies keys, and each value is looked up in the dictionary by an atom of its key.
// `visit` runs only after that lookup passed the check, and may throw: the iterator is released on
// the way out.
void Session::ForEachEntry(
    QEVContainer dict,
    const std::function<void(const char* key, QEVContainer value)>& visit) {
  Object iterator = Hold(procs_->iterator.NewPOSDictIterator(dict));
  if (!iterator) Fail("NewPOSDictIterator failed");
  for (procs_->iterator.Begin(iterator.get());
       !procs_->iterator.IsDone(iterator.get());
       procs_->iterator.Next(iterator.get())) {
    const char* key = procs_->iterator.CurKey(iterator.get());
    if (key == nullptr) Fail("CurKey failed");
    qevhost::Atom atom(key);
    QEVContainer value = procs_->dict.Get(dict, atom.get());
    CheckReports();
    visit(key, value);
  }
  // Catches a report made by the last Next or IsDone, or by Begin on a dictionary with no entries,
  // which the check inside the loop would miss.
  CheckReports();
}

// Null without a report is passed on, so callers must be ready for a path that leads to no value.
QEVContainer Session::DeepGet(QEVContainer dict, const std::string& path) {
  qevhost::Atom atom(path);
  QEVContainer value = procs_->dict.DeepGet(dict, atom.get());
  CheckReports();
  return value;
}

// The New methods judge success by the handle: null makes Fail throw the module's report or, when
// there is none, the text given here.
Object Session::NewDict() {
  Object object = Hold(procs_->dict.NewPOSDict());
  if (!object) Fail("NewPOSDict failed");
  return object;
}

Object Session::NewArray() {
  Object object = Hold(procs_->array.NewPOSArray());
  if (!object) Fail("NewPOSArray failed");
  return object;
}

Object Session::NewNumber(double value) {
  Object object = Hold(procs_->number.NewPOSNumber(value));
  if (!object) Fail("NewPOSNumber failed");
  return object;
}

// The text must hold no zero byte: it is passed as a C string, which ends at the first one.
Object Session::NewString(const std::string& text) {
  Object object = Hold(procs_->string.NewPOSString(text.c_str()));
  if (!object) Fail("NewPOSString failed");
  return object;
}

void Session::Put(QEVContainer dict, const std::string& key,
                  QEVContainer value) {
  qevhost::Atom atom(key);
  if (!atom) Fail("NewStringAtom failed");
  procs_->dict.Put(dict, atom.get(), value);
  CheckReports();
}

void Session::Append(QEVContainer array, QEVContainer value) {
  procs_->array.Append(array, value);
  CheckReports();
}

// The two channels mean different things: collected messages say why a schema is invalid and go
// with the answer, while a broker report means the check itself failed and throws. The inner scope
// ends collecting before that throw can happen. `messages` must not be null.
bool Session::ValidateSchema(QEVContainer schema,
                             std::vector<std::string>* messages) {
  bool valid = false;
  {
    CollectingMessages collecting(messages);
    valid = procs_->struct_validator.ValidateSchema(schema, CollectMessage);
  }
  CheckReports();
  return valid;
}

Object Session::NewValidator(QEVContainer schema) {
  Object validator =
      Hold(procs_->struct_validator.NewPOSStructValidator(schema));
  if (!validator) Fail("NewPOSStructValidator failed");
  return validator;
}

// `validator` comes from NewValidator, and `type` names the type to check the value against. The
// atom is a local outside the inner scope, so it outlives the call that uses it. Messages and
// reports are kept apart as in ValidateSchema.
bool Session::Validate(QEVContainer validator, QEVContainer value,
                       const std::string& type,
                       std::vector<std::string>* messages) {
  qevhost::Atom type_name(type);
  bool valid = false;
  {
    CollectingMessages collecting(messages);
    valid = procs_->validator.Validate(validator, value, type_name.get(),
                                       CollectMessage);
  }
  CheckReports();
  return valid;
}

}  // namespace qevtool
