// The module loaded into a fast reference host, and the calls the tool
// makes on it.
//
// One Session per process (the reference broker is process-wide). Objects
// are held as qevhost::ContainerRef, one reference each. Every operation
// that fails throws ModuleFailure with the text the module reported,
// printed by the tool as it is. Not thread-safe.
#ifndef QEV_TOOLS_QEVTOOL_MODULE_SESSION_H_
#define QEV_TOOLS_QEVTOOL_MODULE_SESSION_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qev/client.hpp"
#include "qev/pos.h"
#include "qev/streamer.h"
#include "qev/validator.h"
#include "qevhost/broker.h"
#include "qevhost/handles.h"
#include "qevhost/module.h"

namespace qevtool {

// A failure the module reported (the report's text), or the session's own
// ("cannot load ...").
class ModuleFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A TypeA stream the module cannot read: the module's report, and the
// offset of the byte after the last one the module took (where the reader
// left the stream after the failed read).
class TypeAReadFailure : public ModuleFailure {
 public:
  TypeAReadFailure(const std::string& report, size_t stopped)
      : ModuleFailure(report), stopped_(stopped) {}
  size_t stopped() const { return stopped_; }

 private:
  size_t stopped_;
};

// The kinds of property object, as the client names them; kNone for an
// empty array slot.
using Kind = qev::client::Kind;

using Object = qevhost::ContainerRef;

// Takes a reference of its own on a container the module answered (which
// carries none); empty for null.
Object Hold(QEVContainer container);

class Session {
 public:
  // Loads and initialises the module at `module_path`; throws ModuleFailure
  // ("cannot load PATH: REASON") when it cannot.
  explicit Session(const std::string& module_path);
  // Works with a module that the caller has initialised on `broker` (a
  // program that links the module in, such as the tool's fuzz target); the
  // caller keeps the broker alive and terminates the module after the
  // session. module_version() answers 0. Throws ModuleFailure when the
  // broker lacks a procedure the tool calls.
  explicit Session(qevhost::Broker& broker);
  ~Session();  // Shutdown when not done
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  uint32_t module_version() const { return module_.Version(); }

  // CreateFromText of a text without zero bytes: the object, or nothing
  // with *error_offset set to the byte at which the syntax error stands.
  // A text that the client's scan of the grammar finds an error in is not
  // handed to the module, so that a syntax error costs no objects.
  std::optional<Object> ParseText(const std::string& text,
                                  size_t* error_offset);
  // The longest object ReadTypeA reads by default, from its header to its
  // closing delimiter: the most a 32-bit stream position reaches.
  static constexpr uint32_t kMaxTypeAObject = UINT32_MAX;
  // Every object of a TypeA stream, read one after another through a stream
  // over `bytes` (no copy); whitespace between and after them is skipped.
  // Positions count from each object's start, so the stream may be of any
  // length; an object longer than `max_object_size` fails with a message
  // saying so. `starts`, when given, receives the offset of each object's
  // header. Throws TypeAReadFailure when the module cannot read an object.
  std::vector<Object> ReadTypeA(std::string_view bytes,
                                uint32_t max_object_size = kMaxTypeAObject,
                                std::vector<size_t>* starts = nullptr);
  // The object as a TypeA stream: header and body.
  std::string WriteTypeA(QEVContainer object);

  // Reading.
  Kind KindOf(QEVContainer object) const;
  double Number(QEVContainer object);
  std::string String(QEVContainer object);
  std::u16string UnicodeString(QEVContainer object);
  std::string BinDataType(QEVContainer object);
  std::string_view BinDataBytes(QEVContainer object);
  uintptr_t RawPointer(QEVContainer object);
  uint32_t Count(QEVContainer array);
  // The element (no reference of the caller's; null for an empty slot).
  QEVContainer At(QEVContainer array, uint32_t index);
  // Calls `visit` with each key and value (held by the dictionary) in the
  // dictionary's order.
  void ForEachEntry(
      QEVContainer dict,
      const std::function<void(const char* key, QEVContainer value)>& visit);
  // DeepGet from a dictionary: the value (held by its owner) or null.
  QEVContainer DeepGet(QEVContainer dict, const std::string& path);

  // Building.
  Object NewDict();
  Object NewArray();
  Object NewNumber(double value);
  Object NewString(const std::string& text);
  void Put(QEVContainer dict, const std::string& key, QEVContainer value);
  void Append(QEVContainer array, QEVContainer value);

  // Validation: answers true when valid, the messages in *messages.
  bool ValidateSchema(QEVContainer schema, std::vector<std::string>* messages);
  Object NewValidator(QEVContainer schema);
  bool Validate(QEVContainer validator, QEVContainer value,
                const std::string& type, std::vector<std::string>* messages);

  // Terminates the module and answers what is still alive in the host,
  // for the tool's self-check; every Object must be gone by then. The
  // session can do nothing more afterwards.
  qevhost::LiveCounts Shutdown();

  struct Procs;

 private:
  // Finds every procedure the tool calls; throws ModuleFailure
  // ("cannot load WHAT: it publishes no ...") when one is missing.
  void FindProcs(const std::string& what);
  // Throws ModuleFailure with the oldest report when there is one, or with
  // `fallback`.
  [[noreturn]] void Fail(const char* fallback);
  // Throws when the module reported anything since the last check.
  void CheckReports();

  std::unique_ptr<qevhost::Broker> own_broker_;  // null: the caller's
  qevhost::Broker& broker_;
  qevhost::Module module_;  // not loaded with the caller's broker
  std::unique_ptr<Procs> procs_;
};

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_MODULE_SESSION_H_
