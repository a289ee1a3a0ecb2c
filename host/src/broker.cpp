/*
 * Owns the one live broker of the process and ties its parts together: the registry of host
 * procedures, the atom table, the record arenas and the memory pool. Construction claims the
 * process-wide slot, builds the State, files the host's own interfaces and then publishes the
 * State for CurrentState; destruction runs the other way. A checked broker keeps running counters
 * and allows fault injection, while a fast one uses per-thread slot lists and finds its live
 * counts by walking the records. The remaining methods look up or add registry rows, read counters
 * and reports, or set up withheld rows and refused registrations.
 */
#include "qevhost/broker.h"

#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include "containers.h"
#include "host_errors.h"
#include "host_stream.h"
#include "procs.h"
#include "qev/qev.h"
#include "state.h"

namespace qevhost {

namespace {

// Null until a State is completely built and again before it is torn down, so whoever loads a
// non-null pointer finds every table filled.
std::atomic<Broker::State*> g_state{nullptr};
// The claim on the single broker slot. It is set before the State exists and cleared after the
// State is gone, so it spans a longer time than g_state.
std::atomic<Broker*> g_broker{nullptr};

// Picks a record count by pointer width. Arenas reserve address space for their full capacity at
// once: 1 << 28 records of at least 16 bytes take 4 GiB or more, which a 32-bit process cannot
// reserve, so it gets 1 << 20 instead.
constexpr size_t kCapacity(size_t on64, size_t on32) {
  return sizeof(void*) == 8 ? on64 : on32;
}

constexpr char kStreamImplName[] = "QEVHostStream";
// Indexed by stream kind. The order must match the levels array in RegisterHostInterfaces, and
// State interns the names into stream_signatures under the same index.
constexpr const char* kStreamSignatures[kStreamKinds] = {
    "QEVHostMemoryStream",
    "QEVHostBufferStream",
    "QEVHostFileStream",
    "QEVHostClientSimpleStream",
    "QEVHostClientRewindableStream",
    "QEVHostClientPositionableStream",
};

// The host procedure that serves each row of the public lists, named after
// the row's method in one namespace per interface: a row the host does not
// serve fails to compile.
namespace serve {
namespace bootstrap {
// The alias takes the name the public list uses, because the filing macro pastes that name after
// `serving::`. Where the host procedure already has the list's name, as in most of container, a
// using declaration is enough.
constexpr auto QEVRegisterProcAddress = &procs::RegisterProcAddress;
constexpr auto QEVReportError = &procs::ReportError;
constexpr auto QEVUnregisterInterface = &procs::UnregisterInterface;
constexpr auto QEVGetUnregisterCountAddr = &procs::GetUnregisterCountAddr;
constexpr auto QEVIsMultiThreaded = &procs::IsMultiThreaded;
}  // namespace bootstrap
namespace container {
using procs::CloneContainer;
using procs::DecrementWithoutDelete;
using procs::DeleteUnownedContainer;
using procs::GetInstance;
using procs::GetMethod;
using procs::GetOffsetToPrimaryInstance;
using procs::GetParentMethod;
using procs::GetSignature;
using procs::NewContainer;
using procs::NewFullContainer;
using procs::NGetInstance;
using procs::RegisterInstance;
using procs::RegisterInterface;
constexpr auto AddRef = &procs::AddRefContainer;
constexpr auto Release = &procs::ReleaseContainer;
constexpr auto DebugGetRefCountAddr = &procs::GetRefCountAddr;
}  // namespace container
namespace error {
using procs::GetCoreError;
using procs::GetErrorInfo;
using procs::GetErrorMessage;
using procs::NewError;
// AddRef and Release occur in several lists with different procedures behind them, which is why
// each interface needs a namespace of its own.
constexpr auto AddRef = &procs::AddRefError;
constexpr auto Release = &procs::ReleaseError;
constexpr auto GetComponent = &procs::GetErrorComponent;
constexpr auto GetID = &procs::GetErrorID;
}  // namespace error
namespace memory {
using procs::Alloc;
using procs::Free;
using procs::GetBlockSize;
using procs::Realloc;
}  // namespace memory
namespace string {
using procs::DeleteStringAtom;
using procs::GetCString;
using procs::NewStringAtom;
constexpr auto AddRef = &procs::AddRefStringAtom;
}  // namespace string
namespace shared_buff {
using procs::GetBuffer;
using procs::NewBuffer;
constexpr auto DeleteUnowned = &procs::DeleteUnownedBuffer;
constexpr auto AddRef = &procs::AddRefBuffer;
constexpr auto Release = &procs::ReleaseBuffer;
constexpr auto GetSize = &procs::GetBufferSize;
}  // namespace shared_buff
namespace stream_factory {
using procs::NewClientPositionableStream;
using procs::NewClientRewindableStream;
using procs::NewClientSimpleStream;
using procs::NewPositionableBufferStream;
using procs::NewPositionableFileStream;
using procs::NewPositionableMemoryStream;
}  // namespace stream_factory
namespace stream {
// One set of procedures serves all six stream signatures; how many of them a signature offers is
// decided by the level passed to AddStreamLevel.
constexpr auto Read = &procs::StreamRead;
constexpr auto Write = &procs::StreamWrite;
constexpr auto CreateIndependentlyRewindableStream =
    &procs::StreamCreateRewindable;
constexpr auto Rewind = &procs::StreamRewind;
constexpr auto CreateIndependentlyPositionableStream =
    &procs::StreamCreatePositionable;
constexpr auto Mark = &procs::StreamMark;
constexpr auto Seek = &procs::StreamSeek;
}  // namespace stream
}  // namespace serve

// Files one row. A row of a C type takes only a procedure of that type; rows
// typed QEVProc have signatures of the host's own choosing.
template <class RowType, class Proc>
void File(Registry* registry, const char* iface, const char* method,
          const char* procType, Proc proc) {
  // The cast below erases the procedure's type, so this is the last point where a wrong signature
  // can be caught. Without it a mismatch would compile and fail only when the procedure is called.
  static_assert(std::is_same<RowType, QEVProc>::value ||
                    std::is_same<RowType, Proc>::value,
                "the host procedure does not have the row's type");
  // The final false marks the row as the host's own; Broker::Register passes true for rows that
  // clients add.
  registry->Add(RowKey::Of(iface, method, procType),
                reinterpret_cast<QEVProc>(proc), false);
}

// Files every row of a list with the procedures of the namespace `serving`
// in scope.
#define QEVHOST_FILE_ROW_(method, procType, ctype) \
  File<ctype>(r, iface, #method, procType, serving::method);

// The stream methods of one level, filed under a stream signature.
void AddStreamLevel(Registry* r, const char* iface, int level) {
  namespace serving = serve::stream;
  // The tests are cumulative rather than exclusive: level 2 files the simple and the rewindable
  // methods, and level 3 files all three lists.
  if (level >= 1) {
    QEV_SIMPLE_STREAM_METHODS(QEVHOST_FILE_ROW_)
  }
  if (level >= 2) {
    QEV_REWINDABLE_STREAM_METHODS(QEVHOST_FILE_ROW_)
  }
  if (level >= 3) {
    QEV_POSITIONABLE_STREAM_METHODS(QEVHOST_FILE_ROW_)
  }
}

// Files every row of the list METHODS under IFACE with the procedures of
// serve::NS.
#define QEVHOST_FILE_INTERFACE_(NS, IFACE, METHODS) \
  {                                                 \
    namespace serving = serve::NS;                  \
    const char* iface = IFACE;                      \
    METHODS(QEVHOST_FILE_ROW_)                      \
  }

// Fills the registry while the State is being constructed, before any other thread can reach it
// through CurrentState. The macros expect the parameter to be called r.
void RegisterHostInterfaces(Registry* r) {
  // Each expansion opens its own block, so the alias `serving` and the variable `iface` can be
  // defined anew for the next interface.
  QEVHOST_FILE_INTERFACE_(bootstrap, QEV_BOOTSTRAP_INTERFACE,
                          QEV_BOOTSTRAP_METHODS)
  QEVHOST_FILE_INTERFACE_(container, QEV_CONTAINER_INTERFACE,
                          QEV_CONTAINER_METHODS)
  QEVHOST_FILE_INTERFACE_(error, QEV_ERROR_INTERFACE, QEV_ERROR_METHODS)
  QEVHOST_FILE_INTERFACE_(memory, QEV_MEMORY_INTERFACE, QEV_MEMORY_METHODS)
  QEVHOST_FILE_INTERFACE_(string, QEV_STRING_INTERFACE, QEV_STRING_METHODS)
  QEVHOST_FILE_INTERFACE_(shared_buff, QEV_SHARED_BUFF_INTERFACE,
                          QEV_SHARED_BUFF_METHODS)
  QEVHOST_FILE_INTERFACE_(stream_factory, QEV_STREAM_FACTORY_INTERFACE,
                          QEV_STREAM_FACTORY_METHODS)
  const int levels[kStreamKinds] = {3, 3, 3, 1, 2, 3};
  // Walks names and levels in step. Kind 3, the client simple stream, has level 1 and gets only
  // the simple methods; kind 4 has level 2 and gets the rewindable ones too.
  for (int kind = 0; kind < kStreamKinds; ++kind) {
    AddStreamLevel(r, kStreamSignatures[kind], levels[kind]);
  }
}

#undef QEVHOST_FILE_INTERFACE_
#undef QEVHOST_FILE_ROW_

}  // namespace

// The acquire load pairs with the release store in Broker's constructor. The result is null when
// no broker is ready, and the pointer is borrowed: it must not be used once the broker's
// destructor has begun.
Broker::State* CurrentState() {
  return g_state.load(std::memory_order_acquire);
}

// Joins the two names with a newline so that different pairs give different keys: "ab" with "c"
// becomes "ab\nc", while "a" with "bc" becomes "a\nbc". This holds as long as the names contain no
// newline themselves.
std::string Withholding::RowName(std::string_view iface,
                                 std::string_view method) {
  std::string name(iface);
  name += '\n';
  name += method;
  return name;
}

bool Withholding::Row(std::string_view iface, std::string_view method) const {
  std::lock_guard<std::mutex> lock(mutex);
  // Testing for empty first avoids building the joined string when no row is withheld.
  return !rows.empty() && rows.count(RowName(iface, method)) != 0;
}

bool Withholding::StreamMethod(std::string_view method) const {
  std::lock_guard<std::mutex> lock(mutex);
  return stream_methods.count(method) != 0;
}

// The atoms, arenas and pool are initialized from `checked`, and members are initialized in the
// order of their declaration, so `checked` has to stay declared ahead of them. A checked broker
// has no memory pool, so memory_pool is null there.
Broker::State::State(BrokerMode mode)
    : checked(mode == BrokerMode::kChecked),
      atoms(checked),
      error_arena(kCapacity(size_t{1} << 22, size_t{1} << 16), checked, 1),
      buffer_arena(kCapacity(size_t{1} << 22, size_t{1} << 16), checked, 2),
      container_arena(kCapacity(size_t{1} << 28, size_t{1} << 20), checked,
                      3),
      memory_pool(checked ? nullptr : std::make_unique<MemoryPool>()) {
  if (!checked) {
    // Threads fill their lists of free slots for this broker's spaces.
    SlotSpace* spaces[SlotSpace::kMaxSpaces] = {};
    // The index of each space must equal the id its arena was constructed with: 1 for errors, 2
    // for buffers, 3 for containers. The pool's size classes follow from kFirstSpace, one space
    // for each size up to and including kLargest.
    spaces[0] = atoms.space();
    spaces[1] = error_arena.space();
    spaces[2] = buffer_arena.space();
    spaces[3] = container_arena.space();
    for (uint32_t size = 0; size <= MemoryPool::kLargest; ++size) {
      spaces[MemoryPool::kFirstSpace + size] = memory_pool->space(size);
    }
    SlotSpace::InstallSpaces(spaces);
  }
  RegisterHostInterfaces(&registry);
  // Core errors are made up front, so that reporting a failure such as running out of memory needs
  // no new record at that moment.
  core_errors[QEV_CORE_ERROR_ANY] =
      NewCoreError(this, kAnyFailureMessage, kAnyFailureComponent, 0);
  core_errors[QEV_CORE_ERROR_OUT_OF_MEMORY] =
      NewCoreError(this, kOutOfMemoryMessage, kOutOfMemoryComponent, 1);
  stream_impl_name = atoms.Intern(kStreamImplName, Holder::kHost);
  for (int kind = 0; kind < kStreamKinds; ++kind) {
    stream_signatures[kind] =
        atoms.Intern(kStreamSignatures[kind], Holder::kHost);
  }
  // The results are tested together once everything has been tried. The exception leaves through
  // Broker's constructor, which gives the broker slot back.
  if (!core_errors[0] || !core_errors[1] || !stream_impl_name) {
    throw std::bad_alloc();
  }
  for (AtomRecord* signature : stream_signatures) {
    if (signature == nullptr) throw std::bad_alloc();
  }
}

Broker::State::~State() {
  // Withdrawn before anything is freed, because the installed table points at spaces that are
  // members of this State.
  if (!checked) SlotSpace::InstallSpaces(nullptr);
  // Whatever clients left alive is abandoned: no client code is called, but
  // the host's own parts of it are freed.
  container_arena.ForEach([](ContainerRecord* container) {
    const uint32_t kind =
        ContainerKind(container->check.load(std::memory_order_relaxed));
    // Only host streams have an instance that the host itself allocated. The instance of an
    // ordinary container belongs to client code, so it is left alone and its destroy procedure is
    // not run.
    if (kind == kLiveStream) {
      auto* stream = static_cast<HostStream*>(container->primary.instance);
      stream->Abandon();
      delete stream;
    }
  });
  extras.clear();
  buffer_arena.ForEach([](BufferRecord* buffer) {
    // The arena also visits dead records, whose bytes must not be freed here a second time.
    if (buffer->check.load(std::memory_order_relaxed) == kLiveBuffer) {
      std::free(buffer->bytes);
    }
  });
}

// Counts what clients still hold on a fast broker, which keeps no running counters for most kinds.
// Records are read one by one without stopping other threads, so the totals are exact only while
// no other thread is making or releasing handles.
LiveCounts Broker::State::WalkLive() const {
  LiveCounts counts;
  // The references the host itself holds on atoms, which do not count.
  std::unordered_map<const AtomRecord*, int64_t> host_refs;
  // Tallies one host reference per use. An atom that serves as the message of two live errors is
  // entered twice, matching the two references those errors hold.
  auto host_ref = [&](const AtomRecord* atom) {
    if (atom != nullptr) ++host_refs[atom];
  };
  container_arena.ForEach([&](const ContainerRecord* container) {
    const uint32_t kind =
        ContainerKind(container->check.load(std::memory_order_relaxed));
    if (kind != kLiveContainer && kind != kLiveStream) return;
    ++counts.containers;
    if (kind == kLiveStream) ++counts.streams;
  });
  {
    std::lock_guard<std::mutex> lock(extras_mutex);
    for (const auto& entry : extras) {
      if (entry.second == nullptr) continue;
      for (const auto& instance : entry.second->instances) {
        host_ref(instance.name);
      }
    }
  }
  error_arena.ForEach([&](const ErrorRecord* error) {
    if (error->check.load(std::memory_order_relaxed) != kLiveError) return;
    // The host's own core errors live as long as the broker, so one counts only while somebody
    // holds a reference to it; any other live error counts at once.
    if (!error->core || error->refs.load(std::memory_order_relaxed) > 0) {
      ++counts.errors;
    }
    host_ref(error->message);
    host_ref(error->component);
  });
  buffer_arena.ForEach([&](const BufferRecord* buffer) {
    if (buffer->check.load(std::memory_order_relaxed) == kLiveBuffer) {
      ++counts.shared_buffers;
    }
  });
  host_ref(stream_impl_name);
  // What the threads' atom caches keep in their stashes.
  atoms.ForEachCached([&](const AtomRecord* atom, int32_t held) {
    // A stash may hold several references to one atom, so the whole number is added. Left out, an
    // atom that clients have let go of but a thread still caches would look client-held.
    host_refs[atom] += held;
  });
  for (const AtomRecord* signature : stream_signatures) host_ref(signature);
  // Containers hold their names pinned, one host reference each.
  atoms.ForEachLive([&](const AtomRecord* atom) {
    auto it = host_refs.find(atom);
    const int64_t host = (it != host_refs.end() ? it->second : 0) +
                         (atom->pinned.load(std::memory_order_relaxed) ? 1 : 0);
    // An atom counts when it has more references than the host can account for. With two live
    // errors using it and the atom pinned, host is 3: a count of 3 is not reported, a count of 4
    // is.
    if (AtomRefCount(atom->refs.load(std::memory_order_relaxed)) > host) {
      ++counts.atoms;
    }
  });
  // Blocks with a header are counted in both modes; the pools' are walked.
  memory_pool->CountLive(&counts.memory_blocks, &counts.memory_bytes);
  // Added to the pool's figures rather than assigned, since on a fast broker some blocks come from
  // the pools and others carry a header.
  counts.memory_blocks += live.memory_blocks.load();
  counts.memory_bytes += live.memory_bytes.load();
  return counts;
}

// A checked broker answers from its counters without visiting any record; a fast one has to walk,
// which costs time in proportion to the records ever used.
LiveCounts Broker::live() const {
  if (!state_->checked) return state_->WalkLive();
  const LiveCounters& c = state_->live;
  LiveCounts counts;
  counts.containers = c.containers.load();
  counts.atoms = state_->atoms.client_held();
  counts.errors = c.errors.load();
  counts.shared_buffers = c.shared_buffers.load();
  counts.memory_blocks = c.memory_blocks.load();
  counts.memory_bytes = c.memory_bytes.load();
  counts.streams = c.streams.load();
  return counts;
}

// Compares with a default-constructed value, so a new counter is covered here as soon as
// operator== includes it; operator<< has to be extended as well.
bool LiveCounts::AllZero() const { return *this == LiveCounts(); }

std::string LiveCounts::ToString() const {
  std::ostringstream out;
  out << *this;
  return out.str();
}

bool operator==(const LiveCounts& a, const LiveCounts& b) {
  return a.containers == b.containers && a.atoms == b.atoms &&
         a.errors == b.errors && a.shared_buffers == b.shared_buffers &&
         a.memory_blocks == b.memory_blocks &&
         a.memory_bytes == b.memory_bytes && a.streams == b.streams;
}

bool operator!=(const LiveCounts& a, const LiveCounts& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& out, const LiveCounts& c) {
  return out << "containers=" << c.containers << " atoms=" << c.atoms
             << " errors=" << c.errors << " shared_buffers=" << c.shared_buffers
             << " memory_blocks=" << c.memory_blocks
             << " memory_bytes=" << c.memory_bytes << " streams=" << c.streams;
}

Broker::Broker(BrokerMode mode) {
  Broker* expected = nullptr;
  // Claims the slot before building anything, so of two threads constructing at once exactly one
  // goes on and the other throws without touching the winner's State.
  if (!g_broker.compare_exchange_strong(expected, this)) {
    throw std::logic_error("a qevhost::Broker is already alive");
  }
  try {
    state_ = std::make_unique<State>(mode);
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the slot must be given back here
    // or no later broker could be created.
    g_broker.store(nullptr);
    throw;
  }
  g_state.store(state_.get(), std::memory_order_release);
}

Broker::~Broker() {
  // Unpublished first, so that calls arriving from now on find no State. Calls that already
  // fetched the pointer are not waited for; they must have returned before the broker is
  // destroyed.
  g_state.store(nullptr, std::memory_order_release);
  state_.reset();
  // Cleared last, so that a new broker cannot start building while the old State is still being
  // taken down.
  g_broker.store(nullptr);
}

Broker* Broker::Current() { return g_broker.load(std::memory_order_acquire); }

BrokerMode Broker::mode() const {
  return state_->checked ? BrokerMode::kChecked : BrokerMode::kFast;
}

// A plain function pointer with no broker bound to it, so it is the same value for each broker.
QEVLookupProc Broker::lookup() const { return &procs::Lookup; }

bool Broker::Register(const char* iface, const char* method,
                      const char* procType, QEVProc proc) {
  // Refuses a null argument before a key is made from it. False can also come from the registry
  // when it does not accept the row.
  if (!iface || !method || !procType || !proc) return false;
  return state_->registry.Add(RowKey::Of(iface, method, procType), proc, true);
}

void Broker::Unregister(const char* iface) {
  // Goes through the same procedure that serves clients as QEVUnregisterInterface, so both routes
  // have the same effect.
  procs::UnregisterInterface(iface);
}

QEVProc Broker::FindProc(const char* iface, const char* method,
                         const char* procType) const {
  if (!iface || !method || !procType) return nullptr;
  return state_->registry.Find(RowKey::Of(iface, method, procType));
}

bool Broker::HasInterface(const char* iface) const {
  return iface != nullptr && state_->registry.HasInterface(iface);
}

std::vector<std::string> Broker::Interfaces() const {
  return state_->registry.Interfaces(false);
}

std::vector<std::string> Broker::ClientInterfaces() const {
  return state_->registry.Interfaces(true);
}

uint32_t Broker::unregister_count() const {
  return state_->registry.unregister_count().load();
}

std::vector<std::string> Broker::reports() const {
  // The list is copied under the lock, so the caller can read the result while other threads go on
  // reporting.
  std::lock_guard<std::mutex> lock(state_->reports_mutex);
  return state_->reports;
}

void Broker::ClearReports() {
  std::lock_guard<std::mutex> lock(state_->reports_mutex);
  state_->reports.clear();
}

// Bytes of handle records in use, plus the memory pool's slots on a fast broker. A checked broker
// has no pool, and its blocks with headers are not part of this figure.
int64_t Broker::pooled_bytes() const {
  const State& s = *state_;
  if (!s.checked) {
    return s.atoms.LiveRecords() * int64_t{sizeof(AtomRecord)} +
           s.error_arena.LiveRecords() * int64_t{sizeof(ErrorRecord)} +
           s.buffer_arena.LiveRecords() * int64_t{sizeof(BufferRecord)} +
           s.container_arena.LiveRecords() * int64_t{sizeof(ContainerRecord)} +
           s.memory_pool->SlotBytesInUse();
  }
  int64_t records = 0;
  // LiveRecords answers 0 for a checked arena, so the records are walked instead. The check value
  // filters out dead ones, including those waiting in quarantine: with 1000 records handed out and
  // 3 alive, 3 are added.
  s.container_arena.ForEach([&](const ContainerRecord* container) {
    const uint32_t kind =
        ContainerKind(container->check.load(std::memory_order_relaxed));
    if (kind == kLiveContainer || kind == kLiveStream) {
      records += sizeof(ContainerRecord);
    }
  });
  s.error_arena.ForEach([&](const ErrorRecord* error) {
    if (error->check.load(std::memory_order_relaxed) == kLiveError) {
      records += sizeof(ErrorRecord);
    }
  });
  s.buffer_arena.ForEach([&](const BufferRecord* buffer) {
    if (buffer->check.load(std::memory_order_relaxed) == kLiveBuffer) {
      records += sizeof(BufferRecord);
    }
  });
  s.atoms.ForEachLive([&](const AtomRecord*) { records += sizeof(AtomRecord); });
  return records;
}

int64_t Broker::dead_handle_uses() const {
  return state_->dead_handle_uses.load();
}

void Broker::ResetDeadHandleUses() { state_->dead_handle_uses.store(0); }

namespace {

// Throws logic_error on a fast broker, so that a test asking for faults there stops at once
// instead of running on without them.
void RequireChecked(const Broker::State& state, const char* what) {
  if (!state.checked) {
    throw std::logic_error(std::string(what) + " needs a checked broker");
  }
}

}  // namespace

void Broker::FailNth(Facility facility, int64_t n) {
  RequireChecked(*state_, "fault injection");
  // The facility's numeric value is the index into faults, so the array needs an entry for each
  // enumerator.
  state_->faults[static_cast<int>(facility)].FailNth(n);
}

void Broker::FailFrom(Facility facility, int64_t n) {
  RequireChecked(*state_, "fault injection");
  state_->faults[static_cast<int>(facility)].FailFrom(n);
}

void Broker::ClearFaults() {
  // Unlike setting a fault, clearing is allowed in either mode, so common teardown code need not
  // ask which one it has.
  for (FaultPoint& point : state_->faults) point.Clear();
  state_->faults_injected.store(0);
}

int64_t Broker::calls(Facility facility) const {
  return state_->faults[static_cast<int>(facility)].calls();
}

int64_t Broker::faults_injected() const {
  return state_->faults_injected.load();
}

int64_t Broker::lookup_calls() const { return state_->lookup_calls.load(); }

int64_t Broker::get_method_calls() const {
  return state_->get_method_calls.load();
}

void Broker::ResetCallCounts() {
  state_->lookup_calls.store(0);
  state_->get_method_calls.store(0);
}

void Broker::WithholdBootstrap(const std::string& name) {
  Withholding& w = state_->withholding;
  std::lock_guard<std::mutex> lock(w.mutex);
  w.bootstrap.insert(name);
  // Set after the entry is in place and with the mutex still held, so a thread that sees the flag
  // and then takes the mutex finds the entry, unless it has been cleared meanwhile.
  w.any.store(true);
}

void Broker::WithholdRow(const std::string& iface, const std::string& method) {
  Withholding& w = state_->withholding;
  std::lock_guard<std::mutex> lock(w.mutex);
  // Must use the same joined key that Withholding::Row builds for its search, or the row would
  // never match.
  w.rows.insert(Withholding::RowName(iface, method));
  w.any.store(true);
}

void Broker::WithholdStreamMethod(const std::string& method) {
  Withholding& w = state_->withholding;
  std::lock_guard<std::mutex> lock(w.mutex);
  w.stream_methods.insert(method);
  w.any.store(true);
}

void Broker::RefuseRegistration(int64_t n) {
  // Counts from now, not from the broker's start: with 5 registrations so far and n = 2 the stored
  // mark is 7.
  state_->refuse_registration_at.store(state_->registrations.load() + n);
}

void Broker::ClearWithholding() {
  Withholding& w = state_->withholding;
  std::lock_guard<std::mutex> lock(w.mutex);
  // Flag and sets change under one lock. Otherwise a Withhold call running at the same time could
  // leave an entry in a set with the flag already false.
  w.any.store(false);
  w.bootstrap.clear();
  w.rows.clear();
  w.stream_methods.clear();
  // INT64_MAX stands for no refusal, since the registration count does not get that far in
  // practice.
  state_->refuse_registration_at.store(INT64_MAX);
}

int64_t Broker::registrations() const { return state_->registrations.load(); }

}  // namespace qevhost
