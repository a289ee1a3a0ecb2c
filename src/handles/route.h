// The route: how the module reaches property objects, its own and those of
// any other module, as a client of the published property interfaces.
//
// Each class-wide interface (POSObjectStatics and the eight kind interfaces)
// has one Route: its procedure table, looked up through the broker at the
// first use and again after the broker's unregister counter moved, and,
// with each fill, which rows hold the module's own procedure. The handles
// (cpos_*.h) call through the routes. A path that reads or builds the
// module's own objects directly (the views below, defined by pos/) stands
// for the rows it skips: it may be taken only while every one of them holds
// the module's own procedure, which DirectChoice answers. Otherwise the
// caller goes through the handles, as an outside client would, and a
// host's replacement procedure is called.
//
// POSObjectInterface (Clone, IsEqual) is found per container, through the
// method-table caches of the handles (object_vtabs.h), and has no route.
#ifndef QEV_HANDLES_ROUTE_H_
#define QEV_HANDLES_ROUTE_H_

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "handles/cpos_object.h"
#include "handles/dict_tree.h"
#include "handles/element_ref.h"
#include "qev/pos.h"
#include "runtime/broker.h"
#include "runtime/client_base.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/interface_cache.h"
#include "runtime/name_atoms.h"
#include "runtime/proc_table.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {

// Typed views of the interfaces' procedure tables:
// View(procs).Method(args...) calls the row's procedure with its own type.
QEV_DEFINE_PROC_VIEW(POSObjectMethods, POS_OBJECT_METHODS)
QEV_DEFINE_PROC_VIEW(POSObjectStaticsProcs, POS_OBJECT_STATICS_METHODS)
QEV_DEFINE_PROC_VIEW(POSNumberProcs, POS_NUMBER_METHODS)
QEV_DEFINE_PROC_VIEW(POSStringProcs, POS_STRING_METHODS)
QEV_DEFINE_PROC_VIEW(POSUnicodeStringProcs, POS_UNICODE_STRING_METHODS)
QEV_DEFINE_PROC_VIEW(POSBinDataProcs, POS_BIN_DATA_METHODS)
QEV_DEFINE_PROC_VIEW(POSRawPointerProcs, POS_RAW_POINTER_METHODS)
QEV_DEFINE_PROC_VIEW(POSArrayProcs, POS_ARRAY_METHODS)
QEV_DEFINE_PROC_VIEW(POSDictProcs, POS_DICT_METHODS)
QEV_DEFINE_PROC_VIEW(POSDictIteratorProcs, POS_DICT_ITERATOR_METHODS)

// The module's own procedures of each interface, in row order: the rows
// that pos/ registers.
using OwnProcRows = const QEV_T_MT::QEVProcEntry* (*)();
const QEV_T_MT::QEVProcEntry* OwnObjectStaticsProcs();
const QEV_T_MT::QEVProcEntry* OwnNumberProcs();
const QEV_T_MT::QEVProcEntry* OwnStringProcs();
const QEV_T_MT::QEVProcEntry* OwnUnicodeStringProcs();
const QEV_T_MT::QEVProcEntry* OwnBinDataProcs();
const QEV_T_MT::QEVProcEntry* OwnRawPointerProcs();
const QEV_T_MT::QEVProcEntry* OwnArrayProcs();
const QEV_T_MT::QEVProcEntry* OwnDictProcs();
const QEV_T_MT::QEVProcEntry* OwnDictIteratorProcs();

// A mask of rows of one interface: bit r for row r.
template <class View>
constexpr uint32_t RowBit(typename View::Row row) {
  return uint32_t{1} << row;
}

// The class-wide table of one interface, shared by every handle of its
// class. Constructors of the class refresh it; the other methods call
// through it as the last refresh left it. Thread-safe without a lock: the
// table is an interface cache (atomic slots, refilled in place), the
// pointer to it is stored only when it changes, and the own rows are one
// atomic word (the fill's counter value and the mask) recomputed only when
// the table was filled again. Constant-initialised, so usable from any
// static constructor.
template <class View>
class Route {
 public:
  static constexpr size_t kRows = View::kRowCount;
  static_assert(kRows <= 32, "one bit per row");

  constexpr Route(const char* iface, OwnProcRows own)
      : cache_(iface, View::kRowNames), own_(own) {}
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  // The current table, fetched again when the counter moved; null when it
  // cannot be had.
  const QEV_T_MT::QEVProcSlot* Refresh() {
    const QEV_T_MT::QEVProcSlot* procs = cache_.Get();
    if (procs_.load(std::memory_order_relaxed) != procs) {
      procs_.store(procs, std::memory_order_release);
    }
    return procs;
  }
  // The table as the last refresh left it; raises "Missing Interface" when
  // that refresh found none.
  View Current() const {
    const QEV_T_MT::QEVProcSlot* procs = procs_.load(std::memory_order_acquire);
    if (procs == nullptr) QEV_T_MT::ThrowMissingInterface();
    return View(procs);
  }
  // The kind test of row `kindTest` (IsPOSNumber and its siblings) for
  // `container`, through the table refreshed now: false when there is no
  // table, as a narrowing handle answers.
  bool IsKind(typename View::Row kindTest, QEVContainer container) {
    using KindTest = int32_t(QEV_CALL*)(QEVContainer);
    const QEV_T_MT::QEVProcSlot* procs = Refresh();
    return procs != nullptr &&
           reinterpret_cast<KindTest>(View(procs).At(kindTest))(container) != 0;
  }
  // What `create(view)` answers on the table refreshed now (a creating
  // procedure's new container), or null when there is no table.
  template <class Create>
  QEVContainer New(Create create) {
    const QEV_T_MT::QEVProcSlot* procs = Refresh();
    return procs == nullptr ? nullptr : create(View(procs));
  }
  // The rows of the current table (refreshed first) that hold the module's
  // own procedure; 0 when there is no table.
  uint32_t OwnRows() {
    const QEV_T_MT::QEVProcSlot* procs = Refresh();
    if (procs == nullptr) return 0;
    const uint64_t filledAt = cache_.AcquiredAt();
    const uint64_t known = own_rows_.load(std::memory_order_acquire);
    if (known >> 32 == filledAt) return static_cast<uint32_t>(known);
    const QEV_T_MT::QEVProcEntry* own = own_();
    uint32_t rows = 0;
    for (size_t row = 0; row < kRows; ++row) {
      if (QEV_T_MT::LoadSlot(procs[row]) == own[row].proc) {
        rows |= uint32_t{1} << row;
      }
    }
    own_rows_.store(filledAt << 32 | rows, std::memory_order_release);
    return rows;
  }
  // Whether every row of `rows` holds the module's own procedure now: from
  // the own rows alone while the counter is the one of their fill (the
  // table is current then), else after a refresh, out of line, so that a
  // caller's frame holds only the loads of the answer from the own rows.
  bool IsOwn(uint32_t rows) {
    const uint64_t known = own_rows_.load(std::memory_order_acquire);
    if (known >> 32 == QEV_T_MT::UnregisterCounter() &&
        procs_.load(std::memory_order_relaxed) != nullptr) {
      return (static_cast<uint32_t>(known) & rows) == rows;
    }
    return IsOwnAfterRefresh(rows);
  }

 private:
  [[gnu::noinline]] bool IsOwnAfterRefresh(uint32_t rows) {
    return (OwnRows() & rows) == rows;
  }

  QEV_T_MT::QEVInterfaceCache<kRows> cache_;
  OwnProcRows own_;
  std::atomic<const QEV_T_MT::QEVProcSlot*> procs_{nullptr};
  // (counter value of the fill << 32) | own rows; no fill matches ~0.
  std::atomic<uint64_t> own_rows_{~uint64_t{0}};
};

extern Route<POSObjectStaticsProcs> g_object_statics_route;
extern Route<POSNumberProcs> g_number_route;
extern Route<POSStringProcs> g_string_route;
extern Route<POSUnicodeStringProcs> g_unicode_string_route;
extern Route<POSBinDataProcs> g_bin_data_route;
extern Route<POSRawPointerProcs> g_raw_pointer_route;
extern Route<POSArrayProcs> g_array_route;
extern Route<POSDictProcs> g_dict_route;
extern Route<POSDictIteratorProcs> g_dict_iterator_route;

// Rows of the class-wide interfaces, one mask each.
struct RouteRows {
  uint32_t object_statics = 0;
  uint32_t number = 0;
  uint32_t string = 0;
  uint32_t unicode_string = 0;
  uint32_t bin_data = 0;
  uint32_t raw_pointer = 0;
  uint32_t array = 0;
  uint32_t dict = 0;
  uint32_t dict_iterator = 0;
};

// Every row that reading an object of any kind uses: the kind tests, the
// readers of each kind, an array's Count and GetAt, a dictionary's Get and
// the iterator's walk. The direct readers below stand for all of them.
extern const RouteRows kReadingRows;
// Every row that building objects uses: the creating procedures, Append and
// Put. The parser's direct construction stands for all of them.
extern const RouteRows kBuildingRows;
// A dictionary's Put, for the readers that fill one directly.
extern const RouteRows kPutRows;

// Whether every row of `rows` holds the module's own procedure now
// (refreshing each route involved).
bool AllOwn(const RouteRows& rows);

// The choice between a direct path and the route for one operation: direct
// while every row of `rows` holds the module's own procedure. Tables are
// filled again only after the broker's counter moved, so the answer is
// kept until then: Direct() after host code ran (stream I/O, callbacks,
// release procedures) costs one load of the counter. One per operation and
// thread.
class DirectChoice {
 public:
  explicit DirectChoice(const RouteRows& rows) : rows_(rows) {}
  bool Direct() {
    const uint32_t counter = QEV_T_MT::UnregisterCounter();
    if (!chosen_ || counter != chosen_at_) {
      direct_ = AllOwn(rows_);
      chosen_at_ = counter;
      chosen_ = true;
    }
    return direct_;
  }

 private:
  const RouteRows& rows_;
  uint32_t chosen_at_ = 0;
  bool chosen_ = false;
  bool direct_ = false;
};

// ---------------------------------------------------------------------------
// Direct views of the module's own objects (pos/ defines the readers).

// The seven kinds of property object.
enum class ObjectKind : uint8_t {
  kNumber = 1,
  kString,
  kUnicodeString,
  kBinData,
  kRawPointer,
  kArray,
  kDict,
};

// The part of every property object of this module that the views read:
// its kind. pos/'s BaseObject derives from it.
class OwnObject : public QEV_T_MT::CQEVClientBase {
 public:
  OwnObject(const OwnObject&) = delete;
  OwnObject& operator=(const OwnObject&) = delete;
  ObjectKind kind() const { return kind_; }

 protected:
  explicit OwnObject(ObjectKind kind) : kind_(kind) {}
  ~OwnObject() = default;

 private:
  const ObjectKind kind_;
};

// The seven kinds (ObjectKind above): each implementation class of pos/
// names its own as kKind. The kind of the class the object was made as,
// kind(), is the exact kind test of the typed lookups. BaseObject is the base
// of the seven classes; pos/ defines its procedures.
class BaseObject : public OwnObject {
 public:
  // An object holding the same value: the object itself for the immutable
  // scalars; a new object, owned by the caller, for arrays and dictionaries.
  BaseObject* Clone();
  // True when `other` is of the same kind and holds an equal value; false
  // for an empty handle.
  bool IsEqual(const CPOSObject& other) const;

  // Deletes `object` (not null) as the class it was made as, at once (see
  // DeferredDestruction for the way the broker's destroy procedure takes).
  static void Delete(BaseObject* object) noexcept;

 protected:
  explicit BaseObject(ObjectKind kind) : OwnObject(kind) {}
  // Not virtual: objects are deleted through Delete.
  ~BaseObject() = default;
};

// What the direct views read of a number and of a string of this module,
// in place and without a call: pos/'s Number and String derive from these.
class OwnNumber : public BaseObject {
 public:
  double value() const { return value_; }

 protected:
  explicit OwnNumber(double value)
      : BaseObject(ObjectKind::kNumber), value_(value) {}
  ~OwnNumber() = default;

 private:
  const double value_;
};

class OwnString : public BaseObject {
 public:
  const char* text() const { return text_.Text(); }

 protected:
  // Holds an atom of `text` (not null).
  explicit OwnString(const char* text)
      : BaseObject(ObjectKind::kString), text_(text) {}
  ~OwnString() = default;

 private:
  const QEV_T_MT::CQEVStringAtom text_;
};

// The implementation name under which the module's property objects sit in
// their containers, or null while the module holds no names. Fixed from
// initialisation to termination.
inline const char* OwnImplName() {
  const QEV_T_MT::QEVNameAtoms* names = QEV_T_MT::name_atoms_record::current;
  return names != nullptr ? names->pos_object_impl.Text() : nullptr;
}

// The property object that this module made and `container` holds, found
// with one comparison of the container's primary instance with `implName`
// (OwnImplName()) and no call; null for a null container or name, and for
// another implementation's object. It lives as long as the container does.
inline const OwnObject* OwnObjectNamed(QEVContainer container,
                                       const char* implName) {
  if (container == nullptr || implName == nullptr) return nullptr;
  const QEVPrimaryInstanceRecord* primary =
      QEV_T_MT::PrimaryInstanceOf(container);
  if (primary->implName != implName) return nullptr;
  return static_cast<const OwnObject*>(primary->instance);
}
inline const OwnObject* OwnObjectOf(QEVContainer container) {
  return OwnObjectNamed(container, OwnImplName());
}

// Readers of an own object of the kind they name, as the kind's Get,
// GetTypeName, GetSize, Count and GetAt procedures answer. A number's value
// and a string's text are read inline: the validator and the writer read
// one per value.
inline double OwnNumberValue(const OwnObject& number) {
  assert(number.kind() == ObjectKind::kNumber);
  return static_cast<const OwnNumber&>(number).value();
}
inline const char* OwnStringText(const OwnObject& string) {
  assert(string.kind() == ObjectKind::kString);
  return static_cast<const OwnString&>(string).text();
}
const uint16_t* OwnUnicodeUnits(const OwnObject& string);
const char* OwnBinDataTypeName(const OwnObject& data);
uint32_t OwnBinDataSize(const OwnObject& data);
// An array's slots: `count` element holders at `slots`, room for
// `capacity`; pos/'s Array keeps its elements in this record, so that the
// views read them in place.
struct OwnArraySlots {
  uint32_t capacity = 0;
  uint32_t count = 0;
  ElementRef* slots = nullptr;
};
const OwnArraySlots& OwnArraySlotsOf(const OwnObject& array);
// A dictionary's entries: its tree, walked and searched in place
// (handles/dict_tree.h).
const DictTree& OwnDictTree(const OwnObject& dict);

// How a direct path that does the work of the module's own Append or Put
// meets a failure: reported through the broker and answered as nothing, as
// the procedure does, or raised to the caller.
enum class OwnFailure { kReported, kRaised };

// The work of Append(array, value.Container()) for a value that a handle
// moves in: the array keeps the handle's reference. The value is checked as
// the procedure checks it. `value` is left empty; a refused value is
// released after the failure.
void AppendMoved(QEVContainer array, CPOSObject&& value, OwnFailure failure);
// The same for Put(dict, key.Atom(), value.Container()); a new entry keeps
// the key's reference. `key` and `value` are left empty.
void PutMoved(QEVContainer dict, QEV_T_MT::CQEVStringAtom&& key,
              CPOSObject&& value, OwnFailure failure);
// The work of Put(dict, atom of `key`, value.Container()) on the module's
// own dictionary `dict`, for a value that the caller adopted in the same
// operation: the dictionary keeps the reference of `value`, which is left
// empty. Raises its failures.
void OwnDictPut(const OwnObject& dict, const char* key, CPOSObject&& value);
// The work of NewPOSDictIterator: a new iterator container (no reference)
// on the module's dictionary in `dict`; raises its failures.
QEVContainer NewDictIterator(QEVContainer dict);

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_ROUTE_H_
