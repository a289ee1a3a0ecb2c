// qev/client.hpp: a C++17 client of the utilities module, header-only.
//
// A Session loads the module into the reference host (or joins a module that
// is already running) and finds every published procedure once. Handles are
// values over the module's objects, each holding exactly one reference:
//
//   qev::client::Session session("build/src/libqevutils.so");
//   qev::client::Dict settings{{"name", "demo"}, {"size", 3.0}};
//   qev::client::Object schema = qev::client::CreateFromText(
//       "< Settings < category dict required < name string size int > > >");
//   qev::client::Validator validator(schema);
//   for (const std::string& message : validator.Validate(settings, "Settings"))
//     std::puts(message.c_str());
//
// Rules that hold throughout:
// - One Session per process, like the broker it runs on. Every handle, and
//   every call below, needs the live Session; handles must be gone before it
//   ends (one left over gives nothing back). Making a handle without a
//   Session throws std::logic_error.
// - A handle owns one reference to its container: a new object, or one that
//   a procedure hands out without a reference (a contained value, a
//   deserialised object, a directory), gets its own reference as the handle
//   takes it. Copies take another; destruction gives it back.
// - Failures are exceptions of type Error, naming the procedure that failed
//   ("POSDictInterface::Put") and carrying the module's message: the text
//   it reported through QEVReportError, or the message of the error object
//   it answered. CreateFromText throws SyntaxError (line, column, reason).
//   Invalid data is no failure: Validate answers the messages.
// - Handles are not locked. Objects, validators and streams shared between
//   threads need the callers' own serialisation, as the module's do; a
//   Session may be used from any number of threads at once.
//
// docs/embedding.md describes linking, loading, ownership and errors.
#ifndef QEV_CLIENT_HPP_
#define QEV_CLIENT_HPP_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qev/qev.h"
#include "qevhost/broker.h"
#include "qevhost/host_procs.h"
#include "qevhost/module.h"

namespace qev {
namespace client {

// ---------------------------------------------------------------------------
// Errors

// A failure of a procedure of the module or of the host. procedure() names
// it as "Interface::Method" (or the step of the client that failed, such as
// "Session"); message() is the text the module reported or the error object
// carried; component() and id() are the error object's ("" and 0 for a
// reported failure). what() is "procedure: message".
class Error : public std::runtime_error {
 public:
  Error(std::string procedure, std::string message, std::string component = {},
        int32_t id = 0)
      : std::runtime_error(procedure + ": " + message),
        procedure_(std::move(procedure)),
        message_(std::move(message)),
        component_(std::move(component)),
        id_(id) {}

  const std::string& procedure() const noexcept { return procedure_; }
  const std::string& message() const noexcept { return message_; }
  const std::string& component() const noexcept { return component_; }
  int32_t id() const noexcept { return id_; }

 private:
  std::string procedure_;
  std::string message_;
  std::string component_;
  int32_t id_;
};

// A text that CreateFromText cannot read. offset() is the byte the module
// stopped at (counted from 0); line() and column() count from 1, lines
// ending at each line feed and columns counting bytes (a tab is one column).
// reason() says what is wrong, as far as the text shows it ("unterminated
// string: the '(' at line 2, column 5 has no ')'"), or "syntax error";
// source_line() is that line's text without its line end.
class SyntaxError : public Error {
 public:
  SyntaxError(size_t offset, size_t line, size_t column, std::string reason,
              std::string source_line)
      : Error("POSObjectStatics::CreateFromText",
              "syntax error at line " + std::to_string(line) + ", column " +
                  std::to_string(column) + ": " + reason),
        offset_(offset),
        line_(line),
        column_(column),
        reason_(std::move(reason)),
        source_line_(std::move(source_line)) {}

  size_t offset() const noexcept { return offset_; }
  size_t line() const noexcept { return line_; }
  size_t column() const noexcept { return column_; }
  const std::string& reason() const noexcept { return reason_; }
  const std::string& source_line() const noexcept { return source_line_; }

 private:
  size_t offset_;
  size_t line_;
  size_t column_;
  std::string reason_;
  std::string source_line_;
};

// ---------------------------------------------------------------------------
// Procedure tables, found once per Session

namespace detail {

#define QEV_CLIENT_FIELD_(method, procType, Type) Type method = nullptr;
#define QEV_CLIENT_FIND_(method, procType, Type)                      \
  method = reinterpret_cast<Type>(lookup(kInterface, #method, procType)); \
  if (method == nullptr && !std::is_same<Type, QEVProc>::value) {     \
    missing->push_back(std::string(kInterface) + "::" #method);       \
  }

// struct Name: one typed field per row of the X-macro list METHODS, found
// with the lookup procedure. Fill adds the rows it cannot find to *missing
// (rows typed QEVProc, whose signatures are the host's, may be absent).
#define QEV_CLIENT_TABLE_(Name, IFACE, METHODS)                        \
  struct Name {                                                        \
    static constexpr const char* kInterface = IFACE;                   \
    METHODS(QEV_CLIENT_FIELD_)                                         \
    void Fill(QEVLookupProc lookup, std::vector<std::string>* missing) { \
      METHODS(QEV_CLIENT_FIND_)                                        \
    }                                                                  \
  };

QEV_CLIENT_TABLE_(ContainerProcs, QEV_CONTAINER_INTERFACE,
                  QEV_CONTAINER_METHODS)
QEV_CLIENT_TABLE_(ErrorProcs, QEV_ERROR_INTERFACE, QEV_ERROR_METHODS)
QEV_CLIENT_TABLE_(StringProcs, QEV_STRING_INTERFACE, QEV_STRING_METHODS)
QEV_CLIENT_TABLE_(SharedBuffProcs, QEV_SHARED_BUFF_INTERFACE,
                  QEV_SHARED_BUFF_METHODS)
QEV_CLIENT_TABLE_(StreamFactoryProcs, QEV_STREAM_FACTORY_INTERFACE,
                  QEV_STREAM_FACTORY_METHODS)
QEV_CLIENT_TABLE_(StaticsProcs, POS_OBJECT_STATICS, POS_OBJECT_STATICS_METHODS)
QEV_CLIENT_TABLE_(NumberProcs, POS_NUMBER_INTERFACE, POS_NUMBER_METHODS)
QEV_CLIENT_TABLE_(StringObjectProcs, POS_STRING_INTERFACE, POS_STRING_METHODS)
QEV_CLIENT_TABLE_(UnicodeStringProcs, POS_UNICODE_STRING_INTERFACE,
                  POS_UNICODE_STRING_METHODS)
QEV_CLIENT_TABLE_(BinDataProcs, POS_BIN_DATA_INTERFACE, POS_BIN_DATA_METHODS)
QEV_CLIENT_TABLE_(RawPointerProcs, POS_RAW_POINTER_INTERFACE,
                  POS_RAW_POINTER_METHODS)
QEV_CLIENT_TABLE_(ArrayProcs, POS_ARRAY_INTERFACE, POS_ARRAY_METHODS)
QEV_CLIENT_TABLE_(DictProcs, POS_DICT_INTERFACE, POS_DICT_METHODS)
QEV_CLIENT_TABLE_(DictIteratorProcs, POS_DICT_ITERATOR_INTERFACE,
                  POS_DICT_ITERATOR_METHODS)
QEV_CLIENT_TABLE_(StreamerProcs, POS_STREAMER_INTERFACE, POS_STREAMER_METHODS)
QEV_CLIENT_TABLE_(ValidatorProcs, POS_VALIDATOR_INTERFACE,
                  POS_VALIDATOR_METHODS)
QEV_CLIENT_TABLE_(StructValidatorProcs, POS_STRUCT_VALIDATOR_INTERFACE,
                  POS_STRUCT_VALIDATOR_METHODS)
QEV_CLIENT_TABLE_(DirProcs, QEV_UTILS_DIR_INTERFACE, QEV_UTILS_DIR_METHODS)
QEV_CLIENT_TABLE_(TempFileProcs, QEV_UTILS_TEMP_FILE_STREAM_FACTORY,
                  QEV_UTILS_TEMP_FILE_STREAM_METHODS)

#undef QEV_CLIENT_TABLE_
#undef QEV_CLIENT_FIND_
#undef QEV_CLIENT_FIELD_

// Methods that are found per container with GetMethod (POSObjectInterface
// and the stream levels), in this order; the Session keeps an atom of each
// method name and procedure type.
#define QEV_CLIENT_PER_CONTAINER_METHODS_(X)                         \
  X(kClone, "Clone", "POSObjectCloneProc")                           \
  X(kIsEqual, "IsEqual", "POSObjectIsEqualProc")                     \
  X(kRead, "Read", "QEVSimpleStreamReadProc")                        \
  X(kWrite, "Write", "QEVSimpleStreamWriteProc")                     \
  X(kRewind, "Rewind", "QEVRewindableStreamRewindProc")              \
  X(kCopy, "CreateIndependentlyPositionableStream",                  \
    "QEVPositionableStreamCreateIndependentlyPositionableStreamProc") \
  X(kMark, "Mark", "QEVPositionableStreamMarkProc")                  \
  X(kSeek, "Seek", "QEVPositionableStreamSeekProc")

enum Method : size_t {
#define QEV_CLIENT_METHOD_ENUM_(name, method, procType) name,
  QEV_CLIENT_PER_CONTAINER_METHODS_(QEV_CLIENT_METHOD_ENUM_)
#undef QEV_CLIENT_METHOD_ENUM_
      kMethodCount
};

struct MethodName {
  const char* method;
  const char* proc_type;
};

inline constexpr MethodName kMethodNames[] = {
#define QEV_CLIENT_METHOD_NAME_(name, method, procType) {method, procType},
    QEV_CLIENT_PER_CONTAINER_METHODS_(QEV_CLIENT_METHOD_NAME_)
#undef QEV_CLIENT_METHOD_NAME_
};

// Every table a Session fills; immutable while the Session lives, so any
// thread may read it.
struct Tables {
  QEVLookupProc lookup = nullptr;
  ContainerProcs container;
  ErrorProcs error;
  StringProcs string;
  SharedBuffProcs buffer;
  StreamFactoryProcs streams;
  StaticsProcs statics;
  NumberProcs number;
  StringObjectProcs string_object;
  UnicodeStringProcs unicode;
  BinDataProcs bin_data;
  RawPointerProcs raw_pointer;
  ArrayProcs array;
  DictProcs dict;
  DictIteratorProcs dict_iterator;
  StreamerProcs streamer;
  ValidatorProcs validator;
  StructValidatorProcs struct_validator;
  DirProcs dir;
  TempFileProcs temp_file;
  // Atoms of kMethodNames: method, procedure type, method, ...
  QEVAtom method_atoms[2 * kMethodCount] = {};
};

// The tables of the live Session, or null.
inline Tables* g_tables = nullptr;

inline const Tables& T() {
  const Tables* tables = g_tables;
  if (tables == nullptr) {
    throw std::logic_error("qev::client: no Session is alive");
  }
  return *tables;
}

// Whether the procedure called between construction and Check reported a
// failure on this thread; Check throws it as an Error of `procedure`.
class ReportWatch {
 public:
  ReportWatch() : before_(qevhost::Broker::thread_report_count()) {}
  bool Reported() const {
    return qevhost::Broker::thread_report_count() != before_;
  }
  void Check(const char* procedure) const {
    if (Reported()) {
      throw Error(procedure, qevhost::Broker::thread_last_report());
    }
  }

 private:
  uint64_t before_;
};

// Calls f() and throws what it reported.
template <class F>
auto Call(const char* procedure, F&& f) -> decltype(f()) {
  ReportWatch watch;
  if constexpr (std::is_void<decltype(f())>::value) {
    f();
    watch.Check(procedure);
  } else {
    auto result = f();
    watch.Check(procedure);
    return result;
  }
}

// Throws an answered error object as an Error of `procedure`, giving back
// the caller's reference; does nothing for null (success).
inline void CheckError(const char* procedure, QEVError error) {
  if (error == nullptr) return;
  const Tables& t = T();
  std::string message;
  std::string component;
  const char* text = t.string.GetCString(t.error.GetErrorMessage(error));
  if (text != nullptr) message = text;
  text = t.string.GetCString(t.error.GetComponent(error));
  if (text != nullptr) component = text;
  const int32_t id = t.error.GetID(error);
  t.error.Release(error);
  throw Error(procedure, std::move(message), std::move(component), id);
}

// A zero-terminated copy of a text, on the stack when it is short. Throws
// an Error of `procedure` when the text holds a zero byte, which no text
// that crosses the broker can carry.
class CText {
 public:
  CText(std::string_view text, const char* procedure) {
    if (text.find('\0') != std::string_view::npos) {
      throw Error(procedure, "a text cannot hold a zero byte");
    }
    if (text.size() < sizeof small_) {
      std::memcpy(small_, text.data(), text.size());
      small_[text.size()] = '\0';
      text_ = small_;
    } else {
      large_.assign(text.data(), text.size());
      text_ = large_.c_str();
    }
  }
  CText(const CText&) = delete;
  CText& operator=(const CText&) = delete;
  const char* c_str() const { return text_; }

 private:
  char small_[128];
  std::string large_;
  const char* text_;
};

// One reference to a string atom of the host.
class Atom {
 public:
  Atom(std::string_view text, const char* procedure) {
    CText ctext(text, procedure);
    atom_ = T().string.NewStringAtom(ctext.c_str());
    if (atom_ == nullptr) throw Error(procedure, "out of memory (string atom)");
  }
  ~Atom() {
    if (atom_ != nullptr) T().string.DeleteStringAtom(atom_);
  }
  Atom(const Atom&) = delete;
  Atom& operator=(const Atom&) = delete;
  QEVAtom get() const { return atom_; }

 private:
  QEVAtom atom_ = nullptr;
};

// The procedure of `method` that `container` answers under its signature,
// or null.
inline QEVProc FindMethod(QEVContainer container, Method method,
                          const char* procedure) {
  const Tables& t = T();
  QEVProc proc = nullptr;
  CheckError(procedure, t.container.GetMethod(&proc, container,
                                              t.method_atoms[2 * method],
                                              t.method_atoms[2 * method + 1],
                                              0));
  return proc;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Property objects

// The seven kinds of property object; kNone for an empty handle or an empty
// array slot, kOther for a container that is none of them.
enum class Kind {
  kNone,
  kNumber,
  kString,
  kUnicodeString,
  kBinData,
  kRawPointer,
  kArray,
  kDict,
  kOther
};

// "number", "string", "unicode string", "binary data", "raw pointer",
// "array", "dictionary", "nothing", "not a property object".
inline const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kNone: return "nothing";
    case Kind::kNumber: return "number";
    case Kind::kString: return "string";
    case Kind::kUnicodeString: return "unicode string";
    case Kind::kBinData: return "binary data";
    case Kind::kRawPointer: return "raw pointer";
    case Kind::kArray: return "array";
    case Kind::kDict: return "dictionary";
    case Kind::kOther: break;
  }
  return "not a property object";
}

// A handle on any property object (or on no object: empty). Holds one
// reference to its container while not empty.
class Object {
 public:
  Object() noexcept = default;
  // Takes a reference of its own on `container` (a container that a
  // procedure handed out without one). Null gives an empty handle; a
  // container that is not alive throws.
  static Object Share(QEVContainer container) {
    Object object;
    if (container != nullptr) {
      if (detail::T().container.AddRef(container) == 0) {
        throw Error("QEVContainerInterface::AddRef", "invalid container");
      }
      object.container_ = container;
    }
    return object;
  }
  // Takes over one reference that the caller holds.
  static Object Adopt(QEVContainer container) noexcept {
    Object object;
    object.container_ = container;
    return object;
  }

  Object(const Object& other) : container_(other.container_) {
    if (container_ != nullptr) detail::T().container.AddRef(container_);
  }
  Object& operator=(const Object& other) {
    if (this != &other) *this = Object(other);
    return *this;
  }
  Object(Object&& other) noexcept
      : container_(std::exchange(other.container_, nullptr)) {}
  Object& operator=(Object&& other) noexcept {
    if (this != &other) {
      // The old container goes last: its destruction may reach this handle.
      QEVContainer old = std::exchange(container_, other.container_);
      other.container_ = nullptr;
      ReleaseIfAlive(old);
    }
    return *this;
  }
  ~Object() { ReleaseIfAlive(container_); }

  // The container, still owned by the handle.
  QEVContainer get() const noexcept { return container_; }
  // Gives the handle's reference to the caller and leaves the handle empty.
  QEVContainer release() noexcept { return std::exchange(container_, nullptr); }
  // Gives the reference back and leaves the handle empty.
  void reset() noexcept { Object().swap(*this); }
  void swap(Object& other) noexcept { std::swap(container_, other.container_); }
  bool empty() const noexcept { return container_ == nullptr; }
  explicit operator bool() const noexcept { return container_ != nullptr; }

  // The kind, found with the kind tests (none for an empty handle).
  Kind kind() const {
    if (container_ == nullptr) return Kind::kNone;
    const detail::Tables& t = detail::T();
    if (t.dict.IsPOSDict(container_)) return Kind::kDict;
    if (t.array.IsPOSArray(container_)) return Kind::kArray;
    if (t.string_object.IsPOSString(container_)) return Kind::kString;
    if (t.number.IsPOSNumber(container_)) return Kind::kNumber;
    if (t.unicode.IsPOSUnicodeString(container_)) return Kind::kUnicodeString;
    if (t.bin_data.IsPOSBinData(container_)) return Kind::kBinData;
    if (t.raw_pointer.IsPOSRawPointer(container_)) return Kind::kRawPointer;
    return Kind::kOther;
  }
  // Whether the object is a T (Number, String, ..., Dict): false when empty.
  template <class T>
  bool is() const {
    return container_ != nullptr && T::IsKind(container_);
  }
  // The object as a T, sharing it; throws an Error of T's kind test when it
  // is of another kind or empty.
  template <class T>
  T as() const {
    return T(*this);
  }

  // Number, string and Unicode string values, narrowing as as<T>() does.
  inline double number() const;
  inline std::string_view string() const;
  inline std::u16string unicode() const;

  // A deep copy of arrays and dictionaries; scalars answer themselves.
  Object Clone() const {
    const char* name = "POSObjectInterface::Clone";
    auto clone = reinterpret_cast<POSObjectCloneProc>(
        Method(detail::kClone, name));
    return Share(detail::Call(name, [&] { return clone(container_); }));
  }
  // Value equality per kind (numbers as doubles, arrays element by element,
  // dictionaries key by key); false when either is empty.
  bool IsEqual(const Object& other) const {
    if (container_ == nullptr || other.container_ == nullptr) return false;
    const char* name = "POSObjectInterface::IsEqual";
    auto is_equal = reinterpret_cast<POSObjectIsEqualProc>(
        Method(detail::kIsEqual, name));
    return detail::Call(
               name, [&] { return is_equal(container_, other.container_); }) !=
           0;
  }

 protected:
  // For a narrowing constructor: shares `object` when `is_kind` says it is
  // of the class's kind, else throws an Error of the kind test.
  Object(const Object& object, bool (*is_kind)(QEVContainer),
         const char* procedure, const char* kind_name)
      : Object(object.container_ != nullptr && is_kind(object.container_)
                   ? object
                   : Object()) {
    if (container_ == nullptr) {
      throw Error(procedure, std::string("not ") + kind_name + " but " +
                                 (object.container_ == nullptr
                                      ? std::string("nothing")
                                      : std::string(KindName(object.kind()))));
    }
  }
  // Takes a new container that `procedure` answered (null after a report).
  static Object FromNew(const char* procedure, detail::ReportWatch& watch,
                        QEVContainer container) {
    watch.Check(procedure);
    if (container == nullptr) throw Error(procedure, "no object was made");
    return Share(container);
  }

 private:
  QEVProc Method(detail::Method method, const char* procedure) const {
    if (container_ == nullptr) throw Error(procedure, "empty handle");
    QEVProc proc = detail::FindMethod(container_, method, procedure);
    if (proc == nullptr) throw Error(procedure, "not a property object");
    return proc;
  }

  // Gives a reference back; a handle left over after its Session gives
  // nothing back (the module it would call is gone).
  static void ReleaseIfAlive(QEVContainer container) noexcept {
    const detail::Tables* tables = detail::g_tables;
    if (container != nullptr && tables != nullptr) {
      tables->container.Release(container);
    }
  }

  QEVContainer container_ = nullptr;
};

inline bool operator==(const Object& a, const Object& b) {
  return a.IsEqual(b);
}
inline bool operator!=(const Object& a, const Object& b) {
  return !a.IsEqual(b);
}

class Number : public Object {
 public:
  explicit Number(double value)
      : Object(New(value)) {}
  // Narrows: throws "not a number but ..." of IsPOSNumber.
  explicit Number(const Object& object)
      : Object(object, &IsKind, "POSNumberInterface::IsPOSNumber",
               "a number") {}
  static bool IsKind(QEVContainer c) {
    return detail::T().number.IsPOSNumber(c) != 0;
  }
  double value() const {
    return detail::Call("POSNumberInterface::Get",
                        [&] { return detail::T().number.Get(get()); });
  }

 private:
  static Object New(double value) {
    detail::ReportWatch watch;
    QEVContainer c = detail::T().number.NewPOSNumber(value);
    return FromNew("POSNumberInterface::NewPOSNumber", watch, c);
  }
};

// A byte string (no zero byte).
class String : public Object {
 public:
  explicit String(std::string_view text) : Object(New(text)) {}
  explicit String(const char* text) : String(std::string_view(text)) {}
  explicit String(const std::string& text) : String(std::string_view(text)) {}
  explicit String(const Object& object)
      : Object(object, &IsKind, "POSStringInterface::IsPOSString",
               "a string") {}
  static bool IsKind(QEVContainer c) {
    return detail::T().string_object.IsPOSString(c) != 0;
  }
  // The text, valid while the object lives.
  const char* c_str() const {
    return detail::Call("POSStringInterface::Get",
                        [&] { return detail::T().string_object.Get(get()); });
  }
  std::string_view view() const { return c_str(); }
  std::string str() const { return c_str(); }

 private:
  static Object New(std::string_view text) {
    const char* name = "POSStringInterface::NewPOSString";
    detail::CText ctext(text, name);
    detail::ReportWatch watch;
    QEVContainer c = detail::T().string_object.NewPOSString(ctext.c_str());
    return FromNew(name, watch, c);
  }
};

// A string of 16-bit code units (no zero unit).
class UnicodeString : public Object {
 public:
  explicit UnicodeString(std::u16string_view units) : Object(New(units)) {}
  explicit UnicodeString(const char16_t* units)
      : UnicodeString(std::u16string_view(units)) {}
  explicit UnicodeString(const Object& object)
      : Object(object, &IsKind, "POSUnicodeStringInterface::IsPOSUnicodeString",
               "a unicode string") {}
  static bool IsKind(QEVContainer c) {
    return detail::T().unicode.IsPOSUnicodeString(c) != 0;
  }
  // The units, zero-terminated, valid while the object lives.
  const uint16_t* units() const {
    return detail::Call("POSUnicodeStringInterface::Get",
                        [&] { return detail::T().unicode.Get(get()); });
  }
  std::u16string str() const {
    std::u16string text;
    for (const uint16_t* u = units(); u != nullptr && *u != 0; ++u) {
      text.push_back(static_cast<char16_t>(*u));
    }
    return text;
  }

 private:
  static Object New(std::u16string_view text) {
    const char* name = "POSUnicodeStringInterface::NewPOSUnicodeString";
    if (text.find(u'\0') != std::u16string_view::npos) {
      throw Error(name, "a Unicode string cannot hold a zero unit");
    }
    std::vector<uint16_t> units(text.begin(), text.end());
    units.push_back(0);
    detail::ReportWatch watch;
    QEVContainer c = detail::T().unicode.NewPOSUnicodeString(units.data());
    return FromNew(name, watch, c);
  }
};

// A block of bytes with a type name.
class BinData : public Object {
 public:
  BinData(std::string_view type_name, const void* bytes, size_t size)
      : Object(New(type_name, bytes, size)) {}
  BinData(std::string_view type_name, std::string_view bytes)
      : BinData(type_name, bytes.data(), bytes.size()) {}
  explicit BinData(const Object& object)
      : Object(object, &IsKind, "POSBinDataInterface::IsPOSBinData",
               "binary data") {}
  static bool IsKind(QEVContainer c) {
    return detail::T().bin_data.IsPOSBinData(c) != 0;
  }
  std::string_view type_name() const {
    const char* text = detail::Call("POSBinDataInterface::GetTypeName", [&] {
      return detail::T().bin_data.GetTypeName(get());
    });
    return text != nullptr ? text : "";
  }
  const void* data() const {
    return detail::Call("POSBinDataInterface::GetBinData", [&] {
      return detail::T().bin_data.GetBinData(get());
    });
  }
  size_t size() const {
    return detail::Call("POSBinDataInterface::GetSize",
                        [&] { return detail::T().bin_data.GetSize(get()); });
  }
  // The bytes, valid while the object lives.
  std::string_view bytes() const {
    const size_t count = size();
    return count == 0 ? std::string_view()
                      : std::string_view(static_cast<const char*>(data()),
                                         count);
  }

 private:
  static Object New(std::string_view type_name, const void* bytes,
                    size_t size) {
    const char* name = "POSBinDataInterface::NewPOSBinData";
    if (size > UINT32_MAX) throw Error(name, "more than 4 GiB of bytes");
    detail::CText ctext(type_name, name);
    static const char kNoBytes = 0;
    detail::ReportWatch watch;
    QEVContainer c = detail::T().bin_data.NewPOSBinData(
        ctext.c_str(), bytes != nullptr ? bytes : &kNoBytes,
        static_cast<uint32_t>(size));
    return FromNew(name, watch, c);
  }
};

// An opaque pointer whose release procedure (may be null) runs once, when
// the object is destroyed. When the constructor throws, the pointer is
// still the caller's.
class RawPointer : public Object {
 public:
  explicit RawPointer(void* pointer, QEVReleaseProc release = nullptr)
      : Object(New(pointer, release)) {}
  explicit RawPointer(const Object& object)
      : Object(object, &IsKind, "POSRawPointerInterface::IsPOSRawPointer",
               "a raw pointer") {}
  static bool IsKind(QEVContainer c) {
    return detail::T().raw_pointer.IsPOSRawPointer(c) != 0;
  }
  void* pointer() const {
    return detail::Call("POSRawPointerInterface::GetRawPointer", [&] {
      return detail::T().raw_pointer.GetRawPointer(get());
    });
  }
  QEVReleaseProc release_proc() const {
    return detail::Call("POSRawPointerInterface::GetReleaseProc", [&] {
      return detail::T().raw_pointer.GetReleaseProc(get());
    });
  }

 private:
  static Object New(void* pointer, QEVReleaseProc release) {
    detail::ReportWatch watch;
    QEVContainer c = detail::T().raw_pointer.NewPOSRawPointer(pointer, release);
    return FromNew("POSRawPointerInterface::NewPOSRawPointer", watch, c);
  }
};

// What the containers take: any handle, or a C++ value that becomes a new
// object (a number from any arithmetic type but bool, a string from a text,
// a Unicode string from 16-bit units). An empty handle is an empty slot or
// value.
class Value {
 public:
  Value(const Object& object) : object_(object) {}  // NOLINT: implicit
  Value(Object&& object) noexcept : object_(std::move(object)) {}  // NOLINT
  template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value &&
                                              !std::is_same<N, bool>::value>>
  Value(N number)  // NOLINT
      : object_(Number(static_cast<double>(number))) {}
  Value(bool) = delete;  // "true"/"false" or 1/0: say which
  Value(const char* text) : object_(String(text)) {}  // NOLINT
  Value(std::string_view text) : object_(String(text)) {}  // NOLINT
  Value(const std::string& text) : object_(String(text)) {}  // NOLINT
  Value(const char16_t* units) : object_(UnicodeString(units)) {}  // NOLINT
  Value(std::u16string_view units) : object_(UnicodeString(units)) {}  // NOLINT
  Value(const std::u16string& units)  // NOLINT
      : object_(UnicodeString(std::u16string_view(units))) {}

  const Object& object() const { return object_; }

 private:
  Object object_;
};

class Array : public Object {
 public:
  // A new empty array, or one holding the values in order.
  Array() : Object(New()) {}
  Array(std::initializer_list<Value> values) : Array() {
    for (const Value& value : values) Append(value);
  }
  explicit Array(const Object& object)
      : Object(object, &IsKind, "POSArrayInterface::IsPOSArray", "an array") {}
  // A new array holding the elements of a range whose elements a Value takes
  // (std::vector<double>, std::list<std::string>, std::vector<Object>, ...).
  template <class Range>
  static Array From(const Range& values) {
    Array array;
    for (const auto& value : values) array.Append(value);
    return array;
  }
  static bool IsKind(QEVContainer c) {
    return detail::T().array.IsPOSArray(c) != 0;
  }

  uint32_t size() const {
    return detail::Call("POSArrayInterface::Count",
                        [&] { return detail::T().array.Count(get()); });
  }
  // The element at `index`, empty for an empty slot or past the end.
  Object operator[](uint32_t index) const {
    return Share(detail::Call("POSArrayInterface::GetAt", [&] {
      return detail::T().array.GetAt(get(), index);
    }));
  }
  // The same, but an index past the end throws std::out_of_range.
  Object at(uint32_t index) const {
    if (index >= size()) throw std::out_of_range("qev::client::Array::at");
    return (*this)[index];
  }
  // Puts the value at `index`; past the end, the array grows with empty
  // slots.
  void Set(uint32_t index, const Value& value) const {
    detail::Call("POSArrayInterface::SetAt", [&] {
      detail::T().array.SetAt(get(), index, value.object().get());
    });
  }
  void Append(const Value& value) const {
    detail::Call("POSArrayInterface::Append", [&] {
      detail::T().array.Append(get(), value.object().get());
    });
  }
  // Removes the element at `index` and closes the gap; nothing past the end.
  void Remove(uint32_t index) const {
    detail::Call("POSArrayInterface::Remove",
                 [&] { detail::T().array.Remove(get(), index); });
  }

  // The elements in order (an empty handle for an empty slot). The count is
  // read once, when the loop begins.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Object;
    using difference_type = std::ptrdiff_t;
    using pointer = const Object*;
    using reference = Object;
    iterator(const Array* array, uint32_t index)
        : array_(array), index_(index) {}
    Object operator*() const { return (*array_)[index_]; }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const iterator& other) const {
      return index_ == other.index_;
    }
    bool operator!=(const iterator& other) const { return !(*this == other); }

   private:
    const Array* array_;
    uint32_t index_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

 private:
  static Object New() {
    detail::ReportWatch watch;
    QEVContainer c = detail::T().array.NewPOSArray();
    return FromNew("POSArrayInterface::NewPOSArray", watch, c);
  }
};

// One member of a dictionary: its key (valid while the member is in the
// dictionary) and a handle on its value.
struct Entry {
  std::string_view key;
  Object value;
};

class Dict : public Object {
 public:
  // A new empty dictionary, or one holding the pairs (a later key replaces
  // an earlier one).
  Dict() : Object(New()) {}
  Dict(std::initializer_list<std::pair<std::string_view, Value>> entries)
      : Dict() {
    for (const auto& entry : entries) Put(entry.first, entry.second);
  }
  explicit Dict(const Object& object)
      : Object(object, &IsKind, "POSDictInterface::IsPOSDict",
               "a dictionary") {}
  // A new dictionary holding the pairs of a range of (key, value) pairs
  // (std::map<std::string, int>, std::vector<std::pair<...>>, ...); a later
  // key replaces an earlier one.
  template <class Range>
  static Dict From(const Range& entries) {
    Dict dict;
    for (const auto& [key, value] : entries) dict.Put(key, value);
    return dict;
  }
  static bool IsKind(QEVContainer c) {
    return detail::T().dict.IsPOSDict(c) != 0;
  }

  // The value under `key`, empty when absent.
  Object Get(std::string_view key) const { return GetIn(get(), key); }
  bool Contains(std::string_view key) const { return !Get(key).empty(); }
  // The object that a path reaches ("owner.name", "tags[1]", ...), empty
  // when it leads nowhere.
  Object Find(std::string_view path) const {
    const char* name = "POSDictInterface::DeepGet";
    detail::Atom atom(path, name);
    return Share(detail::Call(
        name, [&] { return detail::T().dict.DeepGet(get(), atom.get()); }));
  }
  // Makes `value` the member of `key`; the dictionary takes its own
  // reference.
  void Put(std::string_view key, const Value& value) const {
    const char* name = "POSDictInterface::Put";
    detail::Atom atom(key, name);
    detail::Call(name, [&] {
      detail::T().dict.Put(get(), atom.get(), value.object().get());
    });
  }
  // Removes the member of `key`; nothing when absent.
  void Remove(std::string_view key) const {
    const char* name = "POSDictInterface::Remove";
    detail::Atom atom(key, name);
    detail::Call(name,
                 [&] { detail::T().dict.Remove(get(), atom.get()); });
  }
  // The number of members (counted with an iterator).
  size_t size() const {
    size_t count = 0;
    for (auto it = begin(); it != end(); ++it) ++count;
    return count;
  }

  // The members in the byte order of their keys. The iterator keeps the
  // dictionary alive; removing the member it stands on ends its use.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;
    iterator() = default;  // the end
    explicit iterator(const Dict& dict) : dict_(dict) {
      const detail::Tables& t = detail::T();
      iterator_ = Share(detail::Call(
          "POSDictIteratorInterface::NewPOSDictIterator",
          [&] { return t.dict_iterator.NewPOSDictIterator(dict_.get()); }));
      detail::Call("POSDictIteratorInterface::Begin",
                   [&] { t.dict_iterator.Begin(iterator_.get()); });
      Load();
    }
    const Entry& operator*() const { return entry_; }
    const Entry* operator->() const { return &entry_; }
    iterator& operator++() {
      detail::Call("POSDictIteratorInterface::Next", [&] {
        detail::T().dict_iterator.Next(iterator_.get());
      });
      Load();
      return *this;
    }
    // Equal when both are done (the only comparison a loop makes).
    bool operator==(const iterator& other) const {
      return done() && other.done();
    }
    bool operator!=(const iterator& other) const { return !(*this == other); }

   private:
    bool done() const { return iterator_.empty(); }
    void Load() {
      const detail::Tables& t = detail::T();
      const bool is_done =
          detail::Call("POSDictIteratorInterface::IsDone", [&] {
            return t.dict_iterator.IsDone(iterator_.get());
          }) != 0;
      if (is_done) {
        iterator_.reset();
        entry_ = Entry();
        return;
      }
      const char* key = detail::Call("POSDictIteratorInterface::CurKey", [&] {
        return t.dict_iterator.CurKey(iterator_.get());
      });
      entry_.key = key != nullptr ? key : "";
      entry_.value = GetIn(dict_.get(), entry_.key);
    }

    Object dict_;
    Object iterator_;
    Entry entry_;
  };
  iterator begin() const { return iterator(*this); }
  iterator end() const { return iterator(); }

 private:
  static Object GetIn(QEVContainer dict, std::string_view key) {
    const char* name = "POSDictInterface::Get";
    detail::Atom atom(key, name);
    return Share(detail::Call(
        name, [&] { return detail::T().dict.Get(dict, atom.get()); }));
  }
  static Object New() {
    detail::ReportWatch watch;
    QEVContainer c = detail::T().dict.NewPOSDict();
    return FromNew("POSDictInterface::NewPOSDict", watch, c);
  }
};

inline double Object::number() const { return Number(*this).value(); }
inline std::string_view Object::string() const { return String(*this).view(); }
inline std::u16string Object::unicode() const {
  return UnicodeString(*this).str();
}

// ---------------------------------------------------------------------------
// Create-from-text

namespace detail {

// Where and why a create-from-text text stops the module's parser: what
// SyntaxScan found, for a caller to put in words.
struct SyntaxStop {
  enum class What {
    kEndOfInput,           // the text ends where a value or bracket is due
    kUnexpectedClose,      // a closing bracket where a value is due
    kUnexpectedByte,       // a byte that begins no value
    kNestingTooDeep,       // a bracket past the nesting limit
    kBadKey,               // a dictionary key that is no word or string
    kWordTooLong,          // a word past the string limit
    kUnterminatedString,   // a '(' with no ')'
    kStringTooLong,        // a (string) past the string limit
    kNumberTooLong,        // a number past the number limit
    kUnterminatedUnicode,  // a '`' with no closing '`'
    kUnicodeTooLong,       // a `Unicode string` past its limit
    kUnicodeNotHex,        // a `Unicode string` not groups of four digits
    kTextAfterValue,       // more than white space after the value
  };
  What what = What::kEndOfInput;
  // The byte the module's parser stops at.
  size_t offset = 0;
  // The culprit's first byte: the bracket, key, word, string or number; the
  // offset itself for the other stops.
  size_t start = 0;
  // The offsets of the brackets open at the stop, innermost last.
  std::vector<size_t> open;
  // For kUnexpectedClose: whether it stands where the value of `key` is due.
  bool after_key = false;
  std::string key;
};

// What SyntaxScan reads, value by value in text order, for a caller that
// wants to know where each value stands (qevtool locates validation
// messages with it). Offsets are those of the value's first byte. After an
// error the calls stop where the scan stopped.
class SyntaxEvents {
 public:
  virtual ~SyntaxEvents() = default;
  // A word, number, (string) or `Unicode string`.
  virtual void Scalar(size_t offset) = 0;
  // A '<' or '[' whose members follow, up to the matching Close.
  virtual void Open(size_t offset, char bracket) = 0;
  virtual void Close() = 0;
  // A dictionary key, unescaped; its value follows.
  virtual void Key(size_t offset, std::string_view key) = 0;
};

// The first syntax error of a create-from-text text, found by reading it as
// the module's parser does (the module answers only where it stopped), with
// the reason said in words. CreateFromText uses the reason when the scan
// stops where the module did. The text holds no zero byte. `events`, when
// given, hears of every value read.
class SyntaxScan {
 public:
  explicit SyntaxScan(std::string_view text, SyntaxEvents* events = nullptr)
      : text_(text), events_(events) {}

  // Reading several texts one after another (qevtool's files): AtEnd skips
  // white space and answers whether nothing follows; NextValue reads the
  // value that follows and answers true when it has an error, else leaves
  // position() just after the value. Seek moves to `offset` first.
  bool AtEnd() {
    SkipWhitespace();
    return pos_ >= text_.size();
  }
  bool NextValue() { return Value(nullptr); }
  size_t position() const { return pos_; }
  void Seek(size_t offset) {
    pos_ = offset;
    open_.clear();
  }

  // True when the text has an error: stop(), offset() and reason() say
  // which.
  bool Run() {
    if (Value(nullptr)) return true;
    SkipWhitespace();
    if (pos_ < text_.size()) {
      return Fail(SyntaxStop::What::kTextAfterValue, pos_);
    }
    return false;
  }
  const SyntaxStop& stop() const { return stop_; }
  size_t offset() const { return stop_.offset; }
  // The reason in the client's words.
  std::string reason() const {
    using What = SyntaxStop::What;
    const SyntaxStop& stop = stop_;
    switch (stop.what) {
      case What::kEndOfInput: {
        if (stop.open.empty()) return "end of input where a value was expected";
        return std::string("end of input: ") + Opened(stop.open.back()) +
               " is not closed" +
               (stop.open.size() > 1
                    ? " (" + std::to_string(stop.open.size()) +
                          " brackets open)"
                    : "");
      }
      case What::kUnexpectedClose: {
        std::string reason =
            std::string("unexpected '") + text_[stop.start] + "'";
        if (stop.after_key) {
          reason += ": the key '" + stop.key + "' has no value";
        } else if (!stop.open.empty()) {
          reason += " inside " + Opened(stop.open.back());
        }
        return reason;
      }
      case What::kUnexpectedByte: {
        const char c = text_[stop.offset];
        if (static_cast<unsigned char>(c) >= 0x20 &&
            static_cast<unsigned char>(c) < 0x7f) {
          return std::string("unexpected character '") + c + "'";
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
        return std::string("unexpected byte ") + hex;
      }
      case What::kNestingTooDeep:
        return "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
      case What::kBadKey:
        return "a dictionary key must be a word or a parenthesised string";
      case What::kWordTooLong:
        return "a word longer than " + std::to_string(kMaxString) +
               " characters";
      case What::kUnterminatedString:
        return "unterminated string: " + Opened(stop.start) + " has no ')'";
      case What::kStringTooLong:
        return "a string longer than " + std::to_string(kMaxString) +
               " characters (escapes counted)";
      case What::kNumberTooLong:
        return "a number longer than " + std::to_string(kMaxNumber) +
               " characters";
      case What::kUnterminatedUnicode:
        return "unterminated Unicode string: " + Opened(stop.start) +
               " has no closing '`'";
      case What::kUnicodeTooLong:
        return "a Unicode string longer than 100 units (400 hexadecimal "
               "digits)";
      case What::kUnicodeNotHex:
        return "a Unicode string must be groups of four hexadecimal digits";
      case What::kTextAfterValue:
        break;
    }
    return "unexpected characters after the value";
  }

  static constexpr int kMaxDepth = 1000;  // the module's nesting limit
  static constexpr size_t kMaxString = 100;
  static constexpr size_t kMaxNumber = 100;
  static constexpr size_t kMaxUnicode = 401;

  // "line 2, column 5" of a byte offset.
  static std::string Where(std::string_view text, size_t offset) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return "line " + std::to_string(line) + ", column " +
           std::to_string(column);
  }

 private:
  char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  static bool StartsWord(char c) { return IsLetter(c) || c == '_'; }
  static bool StartsString(char c) { return StartsWord(c) || c == '('; }
  static bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  void SkipWhitespace() {
    while (IsSpace(At(pos_))) ++pos_;
  }
  // Notes the stop at `at`, its culprit starting at `start`; always true, so
  // that readers can `return Fail(...)`.
  bool Fail(SyntaxStop::What what, size_t at, size_t start) {
    stop_.what = what;
    stop_.offset = at;
    stop_.start = start;
    stop_.open = open_;
    return true;
  }
  bool Fail(SyntaxStop::What what, size_t at) { return Fail(what, at, at); }
  std::string Opened(size_t at) const {
    return std::string("the '") + text_[at] + "' at " + Where(text_, at);
  }

  // Each reader below answers true when it met an error.
  // Reads one value. `key` is the dictionary key
  // whose value this is, or null.
  bool Value(const std::string* key) {
    SkipWhitespace();
    const char c = At(pos_);
    if (pos_ >= text_.size()) return Fail(SyntaxStop::What::kEndOfInput, pos_);
    if (c == '<' || c == '[') return Container(c);
    if (c == '>' || c == ']') {
      ++pos_;
      Fail(SyntaxStop::What::kUnexpectedClose, pos_, pos_ - 1);
      if (key != nullptr) {
        stop_.after_key = true;
        stop_.key = *key;
      }
      return true;
    }
    if (c == '`') return Scalar(pos_) || UnicodeText();
    if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
      return Scalar(pos_) || NumberText();
    }
    if (StartsString(c)) return Scalar(pos_) || StringText(nullptr);
    return Fail(SyntaxStop::What::kUnexpectedByte, pos_);
  }

  // Tells the events of a scalar at `at`; false, so that a reader can go on.
  bool Scalar(size_t at) {
    if (events_ != nullptr) events_->Scalar(at);
    return false;
  }

  bool Container(char open) {
    if (static_cast<int>(open_.size()) >= kMaxDepth) {
      return Fail(SyntaxStop::What::kNestingTooDeep, pos_);
    }
    open_.push_back(pos_);
    if (events_ != nullptr) events_->Open(pos_, open);
    ++pos_;
    const char close = open == '<' ? '>' : ']';
    for (;;) {
      SkipWhitespace();
      if (pos_ >= text_.size()) {
        return Fail(SyntaxStop::What::kEndOfInput, pos_);
      }
      if (At(pos_) == close) {
        ++pos_;
        open_.pop_back();
        if (events_ != nullptr) events_->Close();
        return false;
      }
      if (open == '[') {
        if (Value(nullptr)) return true;
        continue;
      }
      if (!StartsString(At(pos_))) {
        const size_t key = pos_;
        if (Value(nullptr)) return true;
        return Fail(SyntaxStop::What::kBadKey, pos_, key);
      }
      std::string key;
      const size_t key_start = pos_;
      if (StringText(&key)) return true;
      if (events_ != nullptr) events_->Key(key_start, key);
      if (Value(&key)) return true;
    }
  }

  bool StringText(std::string* out) {
    const size_t start = pos_;
    if (At(pos_) != '(') {
      while (StartsWord(At(pos_)) || IsDigit(At(pos_))) ++pos_;
      if (pos_ - start > kMaxString) {
        return Fail(SyntaxStop::What::kWordTooLong, pos_, start);
      }
      if (out != nullptr) *out = std::string(text_.substr(start, pos_ - start));
      return false;
    }
    ++pos_;
    while (At(pos_) != ')') {
      if (At(pos_) == '\\') ++pos_;
      if (pos_ >= text_.size()) {
        return Fail(SyntaxStop::What::kUnterminatedString, text_.size(),
                    start);
      }
      ++pos_;
    }
    const size_t length = pos_ - start - 1;
    ++pos_;
    if (length > kMaxString) {
      return Fail(SyntaxStop::What::kStringTooLong, pos_, start);
    }
    if (out != nullptr) {
      for (size_t i = start + 1; i < pos_ - 1; ++i) {
        if (text_[i] == '\\') ++i;
        out->push_back(text_[i]);
      }
    }
    return false;
  }

  bool NumberText() {
    const size_t start = pos_++;
    while (IsDigit(At(pos_)) || At(pos_) == '.') ++pos_;
    if (pos_ - start > kMaxNumber) {
      return Fail(SyntaxStop::What::kNumberTooLong, pos_, start);
    }
    return false;
  }

  bool UnicodeText() {
    const size_t start = pos_++;
    while (At(pos_) != '`') {
      if (pos_ >= text_.size()) {
        return Fail(SyntaxStop::What::kUnterminatedUnicode, text_.size(),
                    start);
      }
      ++pos_;
    }
    const size_t length = pos_ - start - 1;
    ++pos_;
    if (length > kMaxUnicode) {
      return Fail(SyntaxStop::What::kUnicodeTooLong, pos_, start);
    }
    bool hex = length % 4 == 0;
    for (size_t i = start + 1; hex && i < pos_ - 1; ++i) hex = IsHex(text_[i]);
    if (!hex) return Fail(SyntaxStop::What::kUnicodeNotHex, pos_, start);
    return false;
  }

  std::string_view text_;
  SyntaxEvents* events_;  // may be null
  size_t pos_ = 0;
  std::vector<size_t> open_;  // offsets of the open brackets
  SyntaxStop stop_;
};

inline SyntaxError MakeSyntaxError(std::string_view text, size_t offset,
                                   std::string reason) {
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  size_t line_end = text.find('\n', line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  std::string source(text.substr(line_start, line_end - line_start));
  if (!source.empty() && source.back() == '\r') source.pop_back();
  return SyntaxError(offset, line, offset - line_start + 1, std::move(reason),
                     std::move(source));
}

}  // namespace detail

// The object that a text of the create-from-text syntax describes. A text
// the module cannot read throws SyntaxError at the byte where the module
// stopped; a zero byte inside the text is one (the module would not see the
// rest).
inline Object CreateFromText(std::string_view text) {
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) {
    throw detail::MakeSyntaxError(text, zero, "a zero byte inside the text");
  }
  const std::string ctext(text);
  const char* error_position = nullptr;
  const char* name = "POSObjectStatics::CreateFromText";
  QEVContainer object = detail::Call(name, [&] {
    return detail::T().statics.CreateFromText(ctext.c_str(), &error_position);
  });
  if (object != nullptr) return Object::Share(object);
  if (error_position == nullptr) throw Error(name, "no object was made");
  const size_t offset = static_cast<size_t>(error_position - ctext.c_str());
  detail::SyntaxScan scan(text);
  std::string reason = "syntax error";
  if (scan.Run() && scan.offset() == offset) reason = scan.reason();
  throw detail::MakeSyntaxError(text, offset, std::move(reason));
}

// ---------------------------------------------------------------------------
// Streams

// A handle on a host stream (one reference). The stream's methods are found
// with GetMethod when first used. Failures throw an Error with the error
// object's message, component and ID.
class Stream {
 public:
  Stream() = default;
  // A new positionable memory stream.
  static Stream Memory() {
    const char* name = "QEVStreamFactoryInterface::NewPositionableMemoryStream";
    QEVStream stream = nullptr;
    detail::CheckError(name,
                       detail::T().streams.NewPositionableMemoryStream(&stream));
    return Share(stream, name);
  }
  // A file stream; `mode` is one of the fopen modes "r", "r+", "w", "w+",
  // "a", "a+", each optionally with "b".
  static Stream File(std::string_view path, const char* mode) {
    const char* name = "QEVStreamFactoryInterface::NewPositionableFileStream";
    detail::CText cpath(path, name);
    QEVStream stream = nullptr;
    detail::CheckError(name, detail::T().streams.NewPositionableFileStream(
                                 &stream, cpath.c_str(), mode));
    return Share(stream, name);
  }
  // A stream on a new file prefix####.extension in the temporary directory,
  // deleted when the stream's last reference goes.
  static Stream TempFile(std::string_view prefix = "qev",
                         std::string_view extension = "tmp",
                         const char* mode = "w+b") {
    const char* name = "QEVUtilsTempFileStreamFactory::NewTempFileStream";
    detail::CText cprefix(prefix, name);
    detail::CText cextension(extension, name);
    QEVStream stream = nullptr;
    detail::CheckError(name, detail::T().temp_file.NewTempFileStream(
                                 &stream, cprefix.c_str(), cextension.c_str(),
                                 mode));
    return Share(stream, name);
  }
  // Takes a reference of its own on a stream made elsewhere.
  static Stream Share(QEVStream stream, const char* procedure = "Stream") {
    if (stream == nullptr) throw Error(procedure, "no stream was made");
    Stream handle;
    handle.object_ = Object::Share(QEVStreamAsContainer(stream));
    return handle;
  }

  QEVStream get() const { return QEVContainerAsStream(object_.get()); }
  explicit operator bool() const { return !object_.empty(); }

  void Write(std::string_view bytes) const {
    const char* name = "QEVSimpleStream::Write";
    auto write = Method<QEVStreamWriteProc>(detail::kWrite, name);
    while (!bytes.empty()) {
      const uint32_t count = bytes.size() > UINT32_MAX
                                 ? UINT32_MAX
                                 : static_cast<uint32_t>(bytes.size());
      detail::CheckError(name, write(get(), bytes.data(), count));
      bytes.remove_prefix(count);
    }
  }
  // Up to `size` bytes into `buffer`; 0 at the end of the data.
  size_t Read(void* buffer, uint32_t size) const {
    const char* name = "QEVSimpleStream::Read";
    auto read = Method<QEVStreamReadProc>(detail::kRead, name);
    uint32_t count = 0;
    detail::CheckError(name, read(get(), &count, buffer, size));
    return count;
  }
  // Every byte from the current position to the end.
  std::string ReadAll() const {
    std::string bytes;
    char block[4096];
    for (;;) {
      const size_t count = Read(block, sizeof block);
      if (count == 0) return bytes;
      bytes.append(block, count);
    }
  }
  void Rewind() const {
    const char* name = "QEVRewindableStream::Rewind";
    detail::CheckError(name,
                       Method<QEVStreamRewindProc>(detail::kRewind, name)(get()));
  }
  // origin: QEV_SEEK_FROM_START, QEV_SEEK_FROM_CURRENT or QEV_SEEK_FROM_END.
  void Seek(uint32_t position, int32_t origin = QEV_SEEK_FROM_START) const {
    const char* name = "QEVPositionableStream::Seek";
    detail::CheckError(name, Method<QEVStreamSeekProc>(detail::kSeek, name)(
                                 get(), position, origin));
  }
  uint32_t Mark() const {
    const char* name = "QEVPositionableStream::Mark";
    uint32_t position = 0;
    detail::CheckError(name, Method<QEVStreamMarkProc>(detail::kMark, name)(
                                 get(), &position));
    return position;
  }
  // An independent stream over the same data, at the same position.
  Stream Copy() const {
    const char* name =
        "QEVPositionableStream::CreateIndependentlyPositionableStream";
    QEVStream copy = nullptr;
    detail::CheckError(
        name, Method<QEVStreamCreateIndependentlyPositionableStreamProc>(
                  detail::kCopy, name)(get(), &copy));
    return Share(copy, name);
  }

 private:
  template <class Proc>
  Proc Method(detail::Method method, const char* procedure) const {
    if (object_.empty()) throw Error(procedure, "empty handle");
    QEVProc& slot = procs_[method - detail::kRead];
    if (slot == nullptr) {
      slot = detail::FindMethod(object_.get(), method, procedure);
      if (slot == nullptr) throw Error(procedure, "the stream has no such method");
    }
    return reinterpret_cast<Proc>(slot);
  }

  Object object_;
  mutable QEVProc procs_[detail::kMethodCount - detail::kRead] = {};
};

// The versioned text streamer. One streamer may write and read any number
// of objects, one after another in one stream; it has no state, so threads
// may share it, each with its own stream.
class Streamer {
 public:
  Streamer() {
    detail::ReportWatch watch;
    QEVContainer c = detail::T().streamer.NewPOSStreamer();
    watch.Check("POSStreamerInterface::NewPOSStreamer");
    streamer_ = Object::Share(c);
    if (streamer_.empty()) {
      throw Error("POSStreamerInterface::NewPOSStreamer", "no streamer");
    }
  }

  // Writes `object` at the stream's position (a null version is the default,
  // "POSStreamerTypeA_Version1.0"). After a failure what was written stays.
  void Write(const Stream& stream, const Object& object,
             const char* version = nullptr) const {
    detail::Call("POSStreamerInterface::Serialize", [&] {
      return detail::T().streamer.Serialize(streamer_.get(), stream.get(),
                                            object.get(), version);
    });
  }
  // Reads the object at the stream's position and leaves the stream just
  // after it.
  Object Read(const Stream& stream) const {
    return Object::Share(
        detail::Call("POSStreamerInterface::Deserialize", [&] {
          return detail::T().streamer.Deserialize(streamer_.get(),
                                                  stream.get());
        }));
  }
  // The next object, or nothing when only spaces are left in the stream.
  std::optional<Object> ReadNext(const Stream& stream) const {
    const uint32_t start = stream.Mark();
    char c = ' ';
    while (c == ' ') {
      if (stream.Read(&c, 1) == 0) return std::nullopt;
    }
    stream.Seek(start);
    return Read(stream);
  }
  // Every object from the stream's position to its end.
  std::vector<Object> ReadAll(const Stream& stream) const {
    std::vector<Object> objects;
    while (std::optional<Object> object = ReadNext(stream)) {
      objects.push_back(std::move(*object));
    }
    return objects;
  }

  QEVContainer get() const { return streamer_.get(); }

 private:
  Object streamer_;
};

// ---------------------------------------------------------------------------
// Validation

// What a validation found: valid, or the messages in the module's order.
struct Validation {
  bool valid = false;
  std::vector<std::string> messages;

  explicit operator bool() const { return valid; }
  auto begin() const { return messages.begin(); }
  auto end() const { return messages.end(); }
};

// A check of the values of one schema type, run after the type's own
// definition has passed: answers true to accept the value; on false,
// `message` (empty at the call) becomes the validation message, cut to
// 1,023 bytes. An exception thrown here ends the validation: Validate
// rethrows it once the module has returned.
using TypeCheck = std::function<bool(const Object& value,
                                     std::string_view type_name,
                                     std::string& message)>;
// Receives each message of a validation.
using MessageSink = std::function<void(std::string_view message)>;

namespace detail {

// The error procedure of the validator has no context pointer, so each
// Validate call sets this thread's slot around the call (restoring the one
// it found, for validations nested in callbacks); the module calls the
// error procedure on the validating thread. The slot also carries the first
// exception of a callback or a sink back to the caller.
struct ValidationContext {
  const MessageSink* sink = nullptr;
  std::exception_ptr error;
};

inline thread_local ValidationContext* t_validation = nullptr;

class ValidationScope {
 public:
  explicit ValidationScope(ValidationContext* context)
      : previous_(std::exchange(t_validation, context)) {}
  ~ValidationScope() { t_validation = previous_; }
  ValidationScope(const ValidationScope&) = delete;
  ValidationScope& operator=(const ValidationScope&) = delete;

 private:
  ValidationContext* previous_;
};

inline void QEV_CALL OnValidationMessage(const char* message) {
  ValidationContext* context = t_validation;
  if (context == nullptr || context->error) return;
  try {
    (*context->sink)(message != nullptr ? message : "");
  } catch (...) {
    context->error = std::current_exception();
  }
}

// The validator container's own record of its callbacks: an instance of
// the container, deleted by the host with it, so that the callbacks live
// exactly as long as the validator.
struct CallbackRegistry {
  static constexpr const char* kInstanceName = "qev::client::TypeChecks";
  // Every check registered, also those replaced since: a replaced check may
  // still be running.
  std::vector<std::unique_ptr<TypeCheck>> checks;

  static void QEV_CALL Destroy(void* registry) {
    delete static_cast<CallbackRegistry*>(registry);
  }
};

inline void WriteBuffer(QEVSharedBuff buffer, std::string_view text) {
  if (buffer == nullptr) return;
  const Tables& t = T();
  char* bytes = static_cast<char*>(t.buffer.GetBuffer(buffer));
  const uint32_t size = t.buffer.GetSize(buffer);
  if (bytes == nullptr || size == 0) return;
  const size_t count = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(bytes, text.data(), count);
  bytes[count] = '\0';
}

inline int32_t QEV_CALL RunTypeCheck(QEVContainer value, QEVAtom type_name,
                                     QEVSharedBuff buffer, void* data) {
  ValidationContext* context = t_validation;
  if (context != nullptr && context->error) return 0;
  try {
    const Tables& t = T();
    const char* type = t.string.GetCString(type_name);
    std::string message;
    if ((*static_cast<const TypeCheck*>(data))(
            Object::Share(value), type != nullptr ? type : "", message)) {
      return 1;
    }
    WriteBuffer(buffer, message);
  } catch (...) {
    if (context != nullptr) {
      context->error = std::current_exception();
    }
    WriteBuffer(buffer, "exception in a type check");
  }
  return 0;
}

}  // namespace detail

// A validator over a schema (a dictionary of type definitions; it is not
// checked: see ValidateSchema). Copies share the validator and its checks.
class Validator {
 public:
  explicit Validator(const Object& schema) {
    const char* name = "POSStructValidatorInterface::NewPOSStructValidator";
    detail::ReportWatch watch;
    QEVContainer c =
        detail::T().struct_validator.NewPOSStructValidator(schema.get());
    watch.Check(name);
    validator_ = Object::Share(c);
    if (validator_.empty()) throw Error(name, "no validator");
  }
  // A handle of its own on a validator held elsewhere; it runs the checks
  // registered through any handle on that validator.
  static Validator Share(QEVContainer validator) {
    Validator handle;
    handle.validator_ = Object::Share(validator);
    return handle;
  }

  // Runs `check` for every value of `type_name` once its definition has
  // passed (a later check for the same name replaces it; built-in type names
  // take none). Not while this validator validates on another thread.
  void OnType(std::string_view type_name, TypeCheck check) const {
    const char* name = "POSStructValidatorInterface::RegisterCallbackProc";
    const detail::Tables& t = detail::T();
    auto get_instance =
        reinterpret_cast<QEVHostGetInstanceProc>(t.container.GetInstance);
    auto register_instance = reinterpret_cast<QEVHostRegisterInstanceProc>(
        t.container.RegisterInstance);
    if (get_instance == nullptr || register_instance == nullptr) {
      throw Error(name, "the host cannot attach callbacks to a validator");
    }
    detail::Atom instance_name(detail::CallbackRegistry::kInstanceName, name);
    auto* registry = static_cast<detail::CallbackRegistry*>(
        get_instance(validator_.get(), instance_name.get()));
    if (registry == nullptr) {
      auto fresh = std::make_unique<detail::CallbackRegistry>();
      detail::CheckError(name, register_instance(
                                   validator_.get(), instance_name.get(),
                                   fresh.get(),
                                   &detail::CallbackRegistry::Destroy));
      registry = fresh.release();
    }
    registry->checks.push_back(std::make_unique<TypeCheck>(std::move(check)));
    detail::Atom type(type_name, name);
    detail::Call(name, [&] {
      t.struct_validator.RegisterCallbackProc(validator_.get(), type.get(),
                                              &detail::RunTypeCheck,
                                              registry->checks.back().get());
    });
  }

  // Whether `value` is of the schema's type `type_name`, with every message.
  // A failure of the validation (a malformed schema definition, ...) throws.
  Validation Validate(const Object& value, std::string_view type_name) const {
    Validation result;
    const MessageSink sink = [&](std::string_view message) {
      result.messages.emplace_back(message);
    };
    result.valid = Validate(value, type_name, sink);
    return result;
  }
  // The same, handing each message to `sink` as the module gives it.
  bool Validate(const Object& value, std::string_view type_name,
                const MessageSink& sink) const {
    const char* name = "POSValidatorInterface::Validate";
    detail::Atom type(type_name, name);
    detail::ValidationContext context;
    context.sink = &sink;
    int32_t valid = 0;
    {
      detail::ValidationScope scope(&context);
      valid = detail::Call(name, [&] {
        return detail::T().validator.Validate(validator_.get(), value.get(),
                                              type.get(),
                                              &detail::OnValidationMessage);
      });
    }
    if (context.error) std::rethrow_exception(context.error);
    return valid != 0;
  }

  QEVContainer get() const { return validator_.get(); }

 private:
  Validator() = default;

  Object validator_;
};

// Checks a schema against the schema of schemas, with every message.
inline Validation ValidateSchema(const Object& schema) {
  Validation result;
  const MessageSink sink = [&](std::string_view message) {
    result.messages.emplace_back(message);
  };
  detail::ValidationContext context;
  context.sink = &sink;
  {
    detail::ValidationScope scope(&context);
    result.valid =
        detail::Call("POSStructValidatorInterface::ValidateSchema", [&] {
          return detail::T().struct_validator.ValidateSchema(
              schema.get(), &detail::OnValidationMessage);
        }) != 0;
  }
  if (context.error) std::rethrow_exception(context.error);
  return result;
}

// ---------------------------------------------------------------------------
// Directories

// A directory object: a path (not checked, not normalised) under which
// files are named. Failures throw an Error with the module's message, its
// component "QEVUtilsDir" and errno as the ID.
class Directory {
 public:
  static Directory Temp() {
    return Make("QEVUtilsDirInterface::GetTempDir", [](QEVContainer* out) {
      return detail::T().dir.GetTempDir(out);
    });
  }
  static Directory Current() {
    return Make("QEVUtilsDirInterface::GetCurrent", [](QEVContainer* out) {
      return detail::T().dir.GetCurrent(out);
    });
  }
  explicit Directory(std::string_view path) {
    const char* name = "QEVUtilsDirInterface::NewQEVUtilsDir";
    detail::Atom atom(path, name);
    QEVContainer out = nullptr;
    detail::CheckError(name, detail::T().dir.NewQEVUtilsDir(&out, atom.get()));
    dir_ = Object::Share(out);
  }

  // Whether the file system has the file (or directory) `name`.
  bool Exists(std::string_view name) const {
    const char* proc = "QEVUtilsDirInterface::FileExists";
    detail::Atom atom(name, proc);
    unsigned char flag = 0;
    detail::CheckError(proc,
                       detail::T().dir.FileExists(&flag, dir_.get(), atom.get()));
    return flag != 0;
  }
  void Delete(std::string_view name) const {
    const char* proc = "QEVUtilsDirInterface::Delete";
    detail::Atom atom(name, proc);
    detail::CheckError(proc, detail::T().dir.Delete(dir_.get(), atom.get()));
  }
  void Rename(std::string_view old_name, std::string_view new_name) const {
    const char* proc = "QEVUtilsDirInterface::Rename";
    detail::Atom from(old_name, proc);
    detail::Atom to(new_name, proc);
    detail::CheckError(
        proc, detail::T().dir.Rename(dir_.get(), from.get(), to.get()));
  }
  // The path of `name` in this directory.
  std::string PathOf(std::string_view name) const {
    const char* proc = "QEVUtilsDirInterface::GetFilePathSpec";
    detail::Atom atom(name, proc);
    QEVAtom path = nullptr;
    detail::CheckError(
        proc, detail::T().dir.GetFilePathSpec(&path, dir_.get(), atom.get()));
    return TakeAtom(path);
  }
  // Creates a new empty file prefix####.extension and answers its name (the
  // file stays: removing it is the caller's business).
  std::string CreateUniqueFile(std::string_view prefix,
                               std::string_view extension) const {
    const char* proc = "QEVUtilsDirInterface::CreateUniqueFilename";
    detail::Atom p(prefix, proc);
    detail::Atom e(extension, proc);
    QEVAtom out = nullptr;
    detail::CheckError(proc, detail::T().dir.CreateUniqueFilename(
                                 &out, dir_.get(), p.get(), e.get()));
    return TakeAtom(out);
  }

  QEVContainer get() const { return dir_.get(); }

 private:
  Directory() = default;
  template <class F>
  static Directory Make(const char* proc, F make) {
    QEVContainer out = nullptr;
    detail::CheckError(proc, make(&out));
    Directory dir;
    dir.dir_ = Object::Share(out);
    return dir;
  }
  static std::string TakeAtom(QEVAtom atom) {
    const detail::Tables& t = detail::T();
    const char* text = t.string.GetCString(atom);
    std::string result = text != nullptr ? text : "";
    t.string.DeleteStringAtom(atom);
    return result;
  }

  Object dir_;
};

// ---------------------------------------------------------------------------
// The session

// Connects the process to the module: on a broker of its own, on the
// caller's broker, or over a module that is already running. Finds every
// procedure the handles call once, at construction; throws an Error naming
// what is missing. One Session at a time (std::logic_error for a second).
// Construct and destroy it on one thread while no other uses it.
class Session {
 public:
  // Makes a broker (fast unless said otherwise), loads the module file and
  // initialises it; the destructor terminates and unloads it, then ends the
  // broker.
  explicit Session(const std::string& module_path,
                   qevhost::BrokerMode mode = qevhost::BrokerMode::kFast)
      : owned_broker_(std::make_unique<qevhost::Broker>(mode)) {
    broker_ = owned_broker_.get();
    Start(module_path);
  }
  // Loads and initialises the module on the caller's broker, which must
  // outlive the Session.
  Session(qevhost::Broker& broker, const std::string& module_path)
      : broker_(&broker) {
    Start(module_path);
  }
  // Over a module that the caller has initialised with this lookup
  // procedure, and terminates after the Session has ended.
  explicit Session(QEVLookupProc lookup) { Connect(lookup); }

  ~Session() {
    Disconnect();
    if (module_ != nullptr) module_->Terminate();
    module_.reset();
    owned_broker_.reset();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The broker the module runs on (null for a session over a lookup alone).
  qevhost::Broker* broker() const { return broker_; }
  static bool Alive() { return detail::g_tables != nullptr; }

 private:
  static void CheckNoSession() {
    if (detail::g_tables != nullptr) {
      throw std::logic_error("qev::client: a Session is alive already");
    }
  }

  void Start(const std::string& module_path) {
    CheckNoSession();
    module_ = std::make_unique<qevhost::Module>();
    if (!module_->Load(module_path)) {
      throw Error("Session", "cannot load " + module_path + ": " +
                                 module_->error());
    }
    if (!module_->Initialize(*broker_)) {
      throw Error("Session", "the module at " + module_path +
                                 " did not initialise");
    }
    try {
      Connect(broker_->lookup());
    } catch (...) {
      module_->Terminate();
      throw;
    }
  }

  void Connect(QEVLookupProc lookup) {
    CheckNoSession();
    if (lookup == nullptr) throw Error("Session", "no lookup procedure");
    auto tables = std::make_unique<detail::Tables>();
    tables->lookup = lookup;
    std::vector<std::string> missing;
    detail::Tables& t = *tables;
    t.container.Fill(lookup, &missing);
    t.error.Fill(lookup, &missing);
    t.string.Fill(lookup, &missing);
    t.buffer.Fill(lookup, &missing);
    t.streams.Fill(lookup, &missing);
    t.statics.Fill(lookup, &missing);
    t.number.Fill(lookup, &missing);
    t.string_object.Fill(lookup, &missing);
    t.unicode.Fill(lookup, &missing);
    t.bin_data.Fill(lookup, &missing);
    t.raw_pointer.Fill(lookup, &missing);
    t.array.Fill(lookup, &missing);
    t.dict.Fill(lookup, &missing);
    t.dict_iterator.Fill(lookup, &missing);
    t.streamer.Fill(lookup, &missing);
    t.validator.Fill(lookup, &missing);
    t.struct_validator.Fill(lookup, &missing);
    t.dir.Fill(lookup, &missing);
    t.temp_file.Fill(lookup, &missing);
    if (!missing.empty()) {
      std::string list;
      for (const std::string& row : missing) {
        list += (list.empty() ? "" : ", ") + row;
      }
      throw Error("Session", "the broker has no " + list);
    }
    for (size_t i = 0; i < detail::kMethodCount; ++i) {
      t.method_atoms[2 * i] =
          t.string.NewStringAtom(detail::kMethodNames[i].method);
      t.method_atoms[2 * i + 1] =
          t.string.NewStringAtom(detail::kMethodNames[i].proc_type);
    }
    for (QEVAtom atom : t.method_atoms) {
      if (atom == nullptr) {
        ReleaseAtoms(t);
        throw Error("Session", "out of memory (string atom)");
      }
    }
    detail::g_tables = tables.release();
  }

  static void ReleaseAtoms(detail::Tables& t) {
    for (QEVAtom& atom : t.method_atoms) {
      if (atom != nullptr) t.string.DeleteStringAtom(atom);
      atom = nullptr;
    }
  }

  void Disconnect() {
    std::unique_ptr<detail::Tables> tables(detail::g_tables);
    if (tables == nullptr) return;
    ReleaseAtoms(*tables);
    detail::g_tables = nullptr;
  }

  std::unique_ptr<qevhost::Broker> owned_broker_;
  qevhost::Broker* broker_ = nullptr;
  std::unique_ptr<qevhost::Module> module_;
};

}  // namespace client
}  // namespace qev

#endif  // QEV_CLIENT_HPP_
