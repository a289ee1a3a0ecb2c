// The utilities module loaded into the reference host, seen as a host sees
// it: the procedure tables filled by name from the published interfaces'
// row lists, and the calls a host makes to build, read and hold property
// objects. Nothing here reaches the module's internals.
//
// Objects answered with a reference (Build, CreateFromText, Deserialize,
// Clone) are the caller's to Release. Once started, every call may be made
// from any thread at once; Start and Stop run alone.
#ifndef QEV_BENCH_MODULE_CLIENT_H_
#define QEV_BENCH_MODULE_CLIENT_H_

#include <string>
#include <vector>

#include "document.h"
#include "qev/container.h"
#include "qev/pos.h"
#include "qev/streamer.h"
#include "qev/validator.h"
#include "qevhost/broker.h"
#include "qevhost/handles.h"
#include "qevhost/module.h"

namespace bench {

#define QEV_BENCH_PROC_FIELD(method, procType, Type) Type method = nullptr;
#define QEV_BENCH_PROC_FIND(method, procType, Type)          \
  method = broker.Find<Type>(kInterface, #method, procType); \
  found = found && method != nullptr;

// Declares struct Name, the procedures of interface IFACE (rows METHODS) as
// found through the broker; Find answers whether every row was there.
#define QEV_BENCH_PROC_TABLE(Name, IFACE, METHODS)   \
  struct Name {                                      \
    static constexpr const char* kInterface = IFACE; \
    METHODS(QEV_BENCH_PROC_FIELD)                    \
    bool Find(const qevhost::Broker& broker) {       \
      bool found = true;                             \
      METHODS(QEV_BENCH_PROC_FIND)                   \
      return found;                                  \
    }                                                \
  }

QEV_BENCH_PROC_TABLE(ContainerProcs, QEV_CONTAINER_INTERFACE,
                     QEV_CONTAINER_METHODS);
QEV_BENCH_PROC_TABLE(ObjectProcs, POS_OBJECT_INTERFACE, POS_OBJECT_METHODS);
QEV_BENCH_PROC_TABLE(ObjectStatics, POS_OBJECT_STATICS,
                     POS_OBJECT_STATICS_METHODS);
QEV_BENCH_PROC_TABLE(NumberProcs, POS_NUMBER_INTERFACE, POS_NUMBER_METHODS);
QEV_BENCH_PROC_TABLE(StringProcs, POS_STRING_INTERFACE, POS_STRING_METHODS);
QEV_BENCH_PROC_TABLE(ArrayProcs, POS_ARRAY_INTERFACE, POS_ARRAY_METHODS);
QEV_BENCH_PROC_TABLE(DictProcs, POS_DICT_INTERFACE, POS_DICT_METHODS);
QEV_BENCH_PROC_TABLE(DictIteratorProcs, POS_DICT_ITERATOR_INTERFACE,
                     POS_DICT_ITERATOR_METHODS);
QEV_BENCH_PROC_TABLE(StreamerProcs, POS_STREAMER_INTERFACE,
                     POS_STREAMER_METHODS);
QEV_BENCH_PROC_TABLE(ValidatorProcs, POS_VALIDATOR_INTERFACE,
                     POS_VALIDATOR_METHODS);
QEV_BENCH_PROC_TABLE(StructValidatorProcs, POS_STRUCT_VALIDATOR_INTERFACE,
                     POS_STRUCT_VALIDATOR_METHODS);

class ModuleClient {
 public:
  explicit ModuleClient(const qevhost::Broker& broker) : broker_(broker) {}
  ~ModuleClient();
  ModuleClient(const ModuleClient&) = delete;
  ModuleClient& operator=(const ModuleClient&) = delete;

  // Loads and initialises the module and finds every procedure; false with
  // *error saying why.
  bool Start(const std::string& module_path, std::string* error);
  // Releases the streamer, terminates and unloads the module.
  bool Stop();

  // The document built value by value through the published procedures
  // (NewPOSNumber, NewPOSString, NewPOSArray, NewPOSDict, Append, Put with
  // key atoms made once per distinct key); null on failure.
  QEVContainer Build(const Document& document) const;
  QEVContainer CreateFromText(const std::string& text) const;
  // Writes the object in the default version.
  bool Serialize(QEVStream stream, QEVContainer object) const;
  QEVContainer Deserialize(QEVStream stream) const;
  QEVContainer Clone(QEVContainer object) const;
  bool IsEqual(QEVContainer a, QEVContainer b) const;
  // A validator over the schema (create-from-text syntax), after checking
  // the schema with ValidateSchema; null on failure.
  QEVContainer NewValidator(const std::string& schema_text) const;
  // Validates as "Doc"; *messages counts the messages given.
  bool Validate(QEVContainer validator, QEVContainer value,
                int* messages) const;
  // The member of `dict` under `key`, held by the dictionary; null when
  // there is none.
  QEVContainer Get(QEVContainer dict, QEVAtom key) const {
    return dict_.Get(dict, key);
  }
  // The members an iterator over `dict` walks; -1 when none can be made.
  int64_t CountMembers(QEVContainer dict) const;
  // The host's own container procedures.
  int32_t AddRef(QEVContainer container) const {
    return containers_.AddRef(container);
  }
  void Release(QEVContainer container) const { containers_.Release(container); }

  // Whether the object holds exactly the document's values, walked through
  // the published procedures (dictionaries member by member with Get, their
  // sizes through an iterator).
  bool Matches(QEVContainer object, const Document& document) const;

  const ContainerProcs& containers() const { return containers_; }
  const qevhost::Broker& broker() const { return broker_; }

 private:
  bool MatchValue(QEVContainer value, const Document& document, size_t* next,
                  const std::vector<qevhost::Atom>& keys) const;
  // The reference a host takes on an object it keeps.
  QEVContainer Keep(QEVContainer object) const;

  const qevhost::Broker& broker_;
  qevhost::Module module_;
  ContainerProcs containers_;
  ObjectProcs object_;
  ObjectStatics statics_;
  NumberProcs number_;
  StringProcs string_;
  ArrayProcs array_;
  DictProcs dict_;
  DictIteratorProcs iterator_;
  StreamerProcs streamer_procs_;
  ValidatorProcs validator_;
  StructValidatorProcs struct_validator_;
  QEVContainer streamer_ = nullptr;
  qevhost::Atom doc_type_;
};

// Whether a finished run left the host as it found it: no report from the
// module and nothing alive. Prints each report and the live counts to
// standard error when not.
bool EndedClean(const std::vector<std::string>& reports,
                const qevhost::LiveCounts& live);

}  // namespace bench

#endif  // QEV_BENCH_MODULE_CLIENT_H_
