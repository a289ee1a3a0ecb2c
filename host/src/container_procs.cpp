/*
 * Implements containers: reference-counted records that pair a client's instance with an
 * implementation name and an interface name. MakeContainer builds a record with a count of 0,
 * AddRefContainer and ReleaseContainer move the count, and whoever swaps it to kDying runs
 * Destroy. What few containers need (further instances, a destroy procedure of their own, the
 * source of a clone) sits in a side table under extras_mutex, and the kHasExtras flag tells
 * whether to look there. GetMethod turns the interface name into a registry lookup, and the
 * instance procedures search the primary record first and the side table second.
 */
#include <cstddef>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "containers.h"
#include "host_errors.h"
#include "procs.h"
#include "state.h"

namespace qevhost {

static_assert(std::is_standard_layout<ContainerRecord>::value,
              "the primary-instance offset needs a standard layout");

namespace {

// The container holds a name: a host reference on a checked broker; a fast
// one pins the atom instead, which saves an atomic operation per container
// and name.
void HoldName(Broker::State* state, AtomRecord* atom) {
  if (atom == nullptr) return;
  if (state->checked) {
    state->atoms.AddRef(atom, Holder::kHost);
  } else {
    state->atoms.Pin(atom);
  }
}

void DropName(Broker::State* state, AtomRecord* atom) {
  // A fast broker has nothing to give back: its pin stays on the atom when the container goes.
  if (atom != nullptr && state->checked) {
    state->atoms.Release(atom, Holder::kHost);
  }
}

// Whether `impl` carries `destroy` as the destroy procedure of the containers
// it names; the first container made with an implementation name sets it.
bool NamesDestroy(AtomRecord* impl, QEVReleaseProc destroy) {
  QEVReleaseProc named = impl->named_destroy.load(std::memory_order_acquire);
  if (named == nullptr &&
      impl->named_destroy.compare_exchange_strong(named, destroy,
                                                  std::memory_order_acq_rel)) {
    return true;
  }
  return named == destroy;
}

// Takes the container's entry out of the extras table, if it has one.
std::unique_ptr<ContainerExtras> TakeExtras(Broker::State* state,
                                            ContainerRecord* container,
                                            uint32_t check) {
  if ((check & kHasExtras) == 0) return nullptr;
  std::lock_guard<std::mutex> lock(state->extras_mutex);
  auto it = state->extras.find(container);
  if (it == state->extras.end()) return nullptr;
  // Moved out under the lock so that the caller can run client callbacks after the lock is
  // released; a callback may well call back into these procedures.
  std::unique_ptr<ContainerExtras> extras = std::move(it->second);
  state->extras.erase(it);
  return extras;
}

// Runs once no holder is left, so nothing adds instances any more; the
// extras table's lock is taken only for a container that has an entry, so
// that the last Release of a plain container takes none.
void Destroy(Broker::State* state, ContainerRecord* container) {
  const uint32_t check = container->check.load(std::memory_order_acquire);
  std::unique_ptr<ContainerExtras> extras =
      TakeExtras(state, container, check);
  AtomRecord* impl = container->impl_atom();
  AtomRecord* iface = container->iface_atom();
  QEVReleaseProc destroy = nullptr;
  // Exactly one place holds the primary destroy procedure: the implementation atom if the flag is
  // set, otherwise the extras. A clone has neither, so it leaves the instance alone.
  if ((check & kNamedDestroy) != 0) {
    destroy = impl->named_destroy.load(std::memory_order_acquire);
  } else if (extras != nullptr) {
    destroy = extras->destroy;
  }
  if (extras != nullptr) {
    // Further instances go in reverse order of registration and before the primary one, so a later
    // instance may still rely on an earlier one while it is destroyed.
    for (auto it = extras->instances.rbegin(); it != extras->instances.rend();
         ++it) {
      // Entries copied into a clone have no destroy procedure; the source's entries keep theirs.
      if (it->destroy != nullptr) it->destroy(it->instance);
      state->atoms.Release(it->name, Holder::kHost);
    }
    if (extras->clone_of != nullptr) {
      // Gives back the reference taken in CloneContainer. If it was the last one, the source is
      // destroyed right here, and with it the instances the clone shared.
      ReleaseContainer(state, extras->clone_of);
    }
    extras.reset();
  }
  if (destroy != nullptr) destroy(container->primary.instance);
  // Dropped only after the destroy procedures have run, so the names are still held during those
  // calls.
  DropName(state, impl);
  DropName(state, iface);
  container->check.store(kDead, std::memory_order_release);
  container->primary = QEVPrimaryInstanceRecord{nullptr, nullptr, nullptr};
  state->Count(state->live.containers, -1);
  // Uses the value read at the start, because the field itself now says kDead.
  if (ContainerKind(check) == kLiveStream) {
    state->Count(state->live.streams, -1);
  }
  state->container_arena.Free(container);
}

// The live container at `handle`, or null; a dead or foreign one is
// counted. Null handles are not counted.
ContainerRecord* LiveContainer(Broker::State* state, QEVContainer handle) {
  if (handle == nullptr) return nullptr;
  ContainerRecord* container = state->FindContainer(handle);
  if (container == nullptr) state->DeadHandleUse();
  return container;
}

// Resolves an atom argument: null stays null (*ok true); a dead or foreign
// atom sets *ok false and is counted.
AtomRecord* AtomArgument(Broker::State* state, QEVAtom handle, bool* ok) {
  *ok = true;
  if (handle == nullptr) return nullptr;
  AtomRecord* atom = state->atoms.Find(handle);
  if (atom == nullptr) *ok = false;
  return atom;
}

// Checks the container and atom arguments shared by GetMethod-like procs.
QEVError ResolveMethodArguments(Broker::State* state, const char* proc,
                                QEVContainer handle, QEVAtom method,
                                QEVAtom procType, ContainerRecord** container,
                                AtomRecord** method_atom,
                                AtomRecord** proc_type_atom) {
  // The container is checked before the atoms, so a call with several bad arguments reports the
  // container. The output pointers are usable only when null is returned.
  if (handle == nullptr)
    return HostError(state, std::string(proc) + ": null container");
  *container = state->FindContainer(handle);
  if (*container == nullptr) return DeadHandleError(state, "container");
  if (method == nullptr || procType == nullptr) {
    return HostError(state,
                     std::string(proc) + ": null method or procedure type");
  }
  *method_atom = state->atoms.Find(method);
  *proc_type_atom = state->atoms.Find(procType);
  if (*method_atom == nullptr || *proc_type_atom == nullptr) {
    return DeadHandleError(state, "atom");
  }
  return nullptr;
}

// The container's entry in the extras table, or null; under the extras
// mutex.
ContainerExtras* ExtrasLocked(Broker::State* state,
                              const ContainerRecord* container) {
  // The flag is set once the entry exists, so a container without it needs no search.
  if ((container->check.load(std::memory_order_acquire) & kHasExtras) == 0) {
    return nullptr;
  }
  auto it = state->extras.find(container);
  return it != state->extras.end() ? it->second.get() : nullptr;
}

// The further instance registered under `name`, or null; under the extras
// mutex.
const ContainerExtras::Instance* FindExtraLocked(
    Broker::State* state, const ContainerRecord* container, AtomRecord* name) {
  ContainerExtras* extras = ExtrasLocked(state, container);
  if (extras == nullptr) return nullptr;
  for (const auto& entry : extras->instances) {
    // Comparing records is enough, since equal texts share one atom.
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Whether `name` is the container's implementation name. Texts of distinct
// atoms are distinct, so the primary record's text pointer tells.
bool IsImplName(const ContainerRecord* container, const AtomRecord* name) {
  return container->primary.implName == name->text;
}

// Whether an instance is registered under `name`; under the extras mutex.
bool HasInstanceLocked(Broker::State* state, const ContainerRecord* container,
                       AtomRecord* name) {
  return IsImplName(container, name) ||
         FindExtraLocked(state, container, name) != nullptr;
}

// The instance registered under `name`; false when there is none.
bool FindInstance(Broker::State* state, ContainerRecord* container,
                  AtomRecord* name, void** instance) {
  // The primary instance is answered without a lock, which keeps the common case cheap.
  if (IsImplName(container, name)) {
    *instance = container->primary.instance;
    return true;
  }
  // Without the flag there are no further instances, so plain containers do not compete for the
  // shared lock.
  if ((container->check.load(std::memory_order_acquire) & kHasExtras) == 0) {
    return false;
  }
  std::lock_guard<std::mutex> lock(state->extras_mutex);
  const ContainerExtras::Instance* entry =
      FindExtraLocked(state, container, name);
  if (entry == nullptr) return false;
  *instance = entry->instance;
  return true;
}

}  // namespace

// Streams are containers as well, so both live kinds are accepted. On a fast broker no mark is
// tested here, and callers must pass live handles.
ContainerRecord* Broker::State::FindContainer(const void* handle) const {
  if (!checked) return Trusted<ContainerRecord>(handle);
  ContainerRecord* container = container_arena.Find(handle);
  if (container == nullptr) return nullptr;
  const uint32_t kind =
      ContainerKind(container->check.load(std::memory_order_acquire));
  return kind == kLiveContainer || kind == kLiveStream ? container : nullptr;
}

// Builds a container or a stream record. `impl` and `iface` may be null, and `extras` may already
// carry a clone's instances. On failure it returns false, leaves *out unset and does not run
// `destroy`, so the instance is still the caller's to deal with.
bool MakeContainer(Broker::State* state, void* instance, AtomRecord* impl,
                   QEVReleaseProc destroy, AtomRecord* iface, uint32_t kind,
                   std::unique_ptr<ContainerExtras> extras,
                   ContainerRecord** out) {
  uint32_t flags = 0;
  if (destroy != nullptr) {
    // The first container named "A" with destroy d1 stores d1 on the atom, and later ones with d1
    // need just the flag. A container named "A" with d2, or one without a name, keeps its
    // procedure in the extras instead, at the cost of an entry.
    if (impl != nullptr && NamesDestroy(impl, destroy)) {
      flags |= kNamedDestroy;
    } else {
      // A caller may have passed extras already, and these must be kept, not replaced.
      if (extras == nullptr) {
        extras.reset(new (std::nothrow) ContainerExtras);
        if (extras == nullptr) return false;
      }
      extras->destroy = destroy;
    }
  }
  ContainerRecord* container = nullptr;
  try {
    container = state->container_arena.Allocate();
  } catch (const std::bad_alloc&) {
  }
  if (container == nullptr) return false;
  if (extras != nullptr) {
    try {
      // The entry goes in before the record is marked live, so nobody can see the flag without the
      // entry.
      std::lock_guard<std::mutex> lock(state->extras_mutex);
      state->extras.emplace(container, std::move(extras));
    } catch (const std::bad_alloc&) {
      // No name is held and nothing counted yet, so giving the slot back undoes everything done to
      // the record.
      state->container_arena.Free(container);
      return false;
    }
    flags |= kHasExtras;
  }
  HoldName(state, impl);
  HoldName(state, iface);
  container->primary.implName = impl != nullptr ? impl->text : nullptr;
  container->primary.signature = iface != nullptr ? iface->text : nullptr;
  container->primary.instance = instance;
  // A new container belongs to nobody. A creator that wants to keep it adds a reference; releasing
  // it at 0 destroys it, as does DeleteUnownedContainer.
  container->refs.store(0, std::memory_order_relaxed);
  state->Count(state->live.containers, 1);
  if (kind == kLiveStream) state->Count(state->live.streams, 1);
  // Written last with release order: a thread that sees the live mark also sees the names, the
  // instance and the count.
  container->check.store(kind | flags, std::memory_order_release);
  *out = container;
  return true;
}

void ReleaseContainer(Broker::State* state, ContainerRecord* container) {
  // A failed exchange below reloads `refs`, so each round decides afresh from the current count. A
  // count of 3 becomes 2; both 1 and 0 become kDying.
  int32_t refs = container->refs.load(std::memory_order_relaxed);
  for (;;) {
    if (refs < 0) {
      // Already being destroyed.
      state->DeadHandleUse();
      return;
    }
    // The last reference goes, or a container that nobody holds is released:
    // either way no holder is left.
    const int32_t next = refs > 1 ? refs - 1 : kDying;
    if (container->refs.compare_exchange_weak(refs, next,
                                              std::memory_order_acq_rel)) {
      // Only the thread whose exchange stored kDying gets here, so Destroy runs once.
      if (next == kDying) Destroy(state, container);
      return;
    }
  }
}

namespace procs {

QEVError QEV_CALL NewFullContainer(QEVContainer* out, void* instance,
                                   QEVAtom implName, QEVReleaseProc destroy,
                                   QEVAtom ifaceName, intptr_t, intptr_t,
                                   intptr_t) {
  // The output is cleared before anything can fail. Without a broker no error object is made: the
  // caller sees a null error and a null container.
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (out == nullptr) return HostError(state, "NewFullContainer: null output");
  bool impl_ok, iface_ok;
  // Both names are resolved before the test. A null name is allowed, and only a dead one fails the
  // call.
  AtomRecord* impl = AtomArgument(state, implName, &impl_ok);
  AtomRecord* iface = AtomArgument(state, ifaceName, &iface_ok);
  if (!impl_ok || !iface_ok) return DeadHandleError(state, "atom");
  // Asked after the argument checks, so an injected failure falls on a call that would otherwise
  // have gone on to create a container.
  if (state->Fails(Facility::kContainer)) return OutOfMemoryError(state);
  ContainerRecord* container;
  if (!MakeContainer(state, instance, impl, destroy, iface, kLiveContainer,
                     nullptr, &container)) {
    return OutOfMemoryError(state);
  }
  *out = Handle(container);
  return nullptr;
}

QEVError QEV_CALL NewContainer(QEVContainer* out, void* instance,
                               QEVAtom implName, QEVReleaseProc destroy) {
  // The implementation name doubles as the interface name, so GetMethod searches the rows filed
  // under it.
  return NewFullContainer(out, instance, implName, destroy, implName, 0, 0, 0);
}

// Makes a second container around the same instances. The clone destroys none of them; it holds a
// reference on its source, which keeps them alive. Cloning a clone links to that clone, so a chain
// is let go link by link.
QEVError QEV_CALL CloneContainer(QEVContainer* out, QEVContainer handle) {
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (out == nullptr) return HostError(state, "CloneContainer: null output");
  if (handle == nullptr)
    return HostError(state, "CloneContainer: null container");
  ContainerRecord* source = state->FindContainer(handle);
  if (source == nullptr) return DeadHandleError(state, "container");
  std::unique_ptr<ContainerExtras> extras(new (std::nothrow) ContainerExtras);
  if (extras == nullptr) return OutOfMemoryError(state);
  try {
    // Held while copying, because RegisterInstance may be adding to the same list on another
    // thread.
    std::lock_guard<std::mutex> lock(state->extras_mutex);
    if (const ContainerExtras* from = ExtrasLocked(state, source)) {
      for (const auto& entry : from->instances) {
        extras->instances.push_back({entry.name, entry.instance, nullptr});
      }
    }
  } catch (const std::bad_alloc&) {
    return OutOfMemoryError(state);
  }
  extras->clone_of = source;
  // Ownership moves into the table below, but the object stays at the same address, so this
  // pointer remains good for taking the references.
  ContainerExtras* kept = extras.get();
  ContainerRecord* clone;
  // The null destroy procedure leaves the primary instance to the source.
  if (!MakeContainer(state, source->primary.instance, source->impl_atom(),
                     nullptr, source->iface_atom(), kLiveContainer,
                     std::move(extras), &clone)) {
    return OutOfMemoryError(state);
  }
  // The clone is the caller's only from the return on, so its references
  // are taken once it is made.
  for (const auto& entry : kept->instances) {
    state->atoms.AddRef(entry.name, Holder::kHost);
  }
  source->refs.fetch_add(1, std::memory_order_relaxed);
  *out = Handle(clone);
  return nullptr;
}

// Returns the new count, or 0 if no reference was taken.
int32_t QEV_CALL AddRefContainer(QEVContainer handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return 0;
  ContainerRecord* container = LiveContainer(state, handle);
  if (container == nullptr) return 0;
  int32_t refs = container->refs.load(std::memory_order_relaxed);
  do {
    // A negative count means the container is being destroyed and must not be revived. INT32_MAX
    // is refused because one more would turn the count negative.
    if (refs < 0 || refs == INT32_MAX) return 0;
  } while (!container->refs.compare_exchange_weak(refs, refs + 1,
                                                  std::memory_order_relaxed));
  return refs + 1;
}

void QEV_CALL ReleaseContainer(QEVContainer handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return;
  if (ContainerRecord* container = LiveContainer(state, handle)) {
    qevhost::ReleaseContainer(state, container);
  }
}

// Gives up a reference but never destroys: 1 becomes 0 and the container stays alive without an
// owner, as when it was new. A count of 0 or below is left as it is.
void QEV_CALL DecrementWithoutDelete(QEVContainer handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return;
  ContainerRecord* container = LiveContainer(state, handle);
  if (container == nullptr) return;
  int32_t refs = container->refs.load(std::memory_order_relaxed);
  do {
    if (refs <= 0) return;
  } while (!container->refs.compare_exchange_weak(refs, refs - 1,
                                                  std::memory_order_acq_rel));
}

int32_t QEV_CALL DeleteUnownedContainer(QEVContainer handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return 0;
  ContainerRecord* container = LiveContainer(state, handle);
  if (container == nullptr) return 0;
  int32_t expected = 0;
  // Only 0 can become kDying. If someone holds a reference the exchange fails, the container stays
  // and the answer is 0. A success also shuts out any AddRef that comes after it.
  if (!container->refs.compare_exchange_strong(expected, kDying,
                                               std::memory_order_acq_rel)) {
    return 0;
  }
  Destroy(state, container);
  return 1;
}

// Replaces the interface name, which decides the rows GetMethod searches from then on. A null name
// removes the signature, and GetMethod then finds nothing.
QEVError QEV_CALL RegisterInterface(QEVContainer handle, QEVAtom ifaceName) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (handle == nullptr)
    return HostError(state, "RegisterInterface: null container");
  ContainerRecord* container = state->FindContainer(handle);
  if (container == nullptr) return DeadHandleError(state, "container");
  bool ok;
  AtomRecord* iface = AtomArgument(state, ifaceName, &ok);
  if (!ok) return DeadHandleError(state, "atom");
  // The new name is held before the old one is dropped. If both are the same atom, the other order
  // could release its last reference while it is still needed.
  HoldName(state, iface);
  AtomRecord* old = container->iface_atom();
  container->primary.signature = iface != nullptr ? iface->text : nullptr;
  DropName(state, old);
  return nullptr;
}

QEVError QEV_CALL RegisterInstance(QEVContainer handle, QEVAtom implName,
                                   void* instance, QEVReleaseProc destroy) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (handle == nullptr)
    return HostError(state, "RegisterInstance: null container");
  ContainerRecord* container = state->FindContainer(handle);
  if (container == nullptr) return DeadHandleError(state, "container");
  if (implName == nullptr)
    return HostError(state, "RegisterInstance: null name");
  AtomRecord* name = state->atoms.Find(implName);
  if (name == nullptr) return DeadHandleError(state, "atom");
  // One lock covers both the search for the name and the insertion, so two threads cannot register
  // the same name. It is a unique_lock so that it can be opened before an error object is built.
  std::unique_lock<std::mutex> lock(state->extras_mutex);
  if (HasInstanceLocked(state, container, name)) {
    lock.unlock();
    return HostError(state, std::string("an instance named '") + name->text +
                                "' is already registered");
  }
  try {
    // operator[] creates an empty entry for a container that has none, and allocations follow that
    // may still fail.
    std::unique_ptr<ContainerExtras>& extras = state->extras[container];
    if (extras == nullptr) extras.reset(new ContainerExtras);
    extras->instances.push_back({name, instance, destroy});
  } catch (const std::bad_alloc&) {
    auto it = state->extras.find(container);
    // Removes the entry only if it is still empty. One that already holds extras from earlier
    // calls must stay.
    if (it != state->extras.end() && it->second == nullptr) {
      state->extras.erase(it);
    }
    lock.unlock();
    return OutOfMemoryError(state);
  }
  // Set after the entry is filled, and left set until the container is destroyed. Destroy relies
  // on it to find the entry.
  container->check.fetch_or(kHasExtras, std::memory_order_release);
  // The entry's own reference on the name, given back in Destroy.
  state->atoms.AddRef(name, Holder::kHost);
  return nullptr;
}

QEVError QEV_CALL GetMethod(QEVProc* out, QEVContainer handle, QEVAtom method,
                            QEVAtom procType, intptr_t) {
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  // Counted before the arguments are checked, so failed calls show in get_method_calls() too.
  state->CountCall(state->get_method_calls);
  if (out == nullptr) return HostError(state, "GetMethod: null output");
  ContainerRecord* container;
  AtomRecord* method_atom;
  AtomRecord* proc_type_atom;
  if (QEVError error =
          ResolveMethodArguments(state, "GetMethod", handle, method, procType,
                                 &container, &method_atom, &proc_type_atom)) {
    return error;
  }
  AtomRecord* iface = container->iface_atom();
  // A container without an interface has no methods. Like a row that is not found, this gives a
  // null *out and no error, so callers must test *out as well as the error.
  if (iface == nullptr) return nullptr;
  // The atoms already carry their lengths and hashes, so the key is put together without scanning
  // or hashing the three texts on each call.
  const std::string_view iface_text(iface->text, iface->length);
  const std::string_view method_text(method_atom->text, method_atom->length);
  if (state->withholding.any.load(std::memory_order_relaxed)) {
    if (state->withholding.Row(iface_text, method_text)) return nullptr;
    // The stream set applies to host streams only; an ordinary container with a method of that
    // name is not affected.
    if (ContainerKind(container->check.load(std::memory_order_relaxed)) ==
            kLiveStream &&
        state->withholding.StreamMethod(method_text)) {
      return nullptr;
    }
  }
  *out = state->registry.Find(
      RowKey{iface_text, method_text,
             std::string_view(proc_type_atom->text, proc_type_atom->length),
             iface->hash, method_atom->hash, proc_type_atom->hash});
  return nullptr;
}

QEVError QEV_CALL GetParentMethod(QEVProc* out, QEVContainer handle,
                                  QEVAtom method, QEVAtom procType, intptr_t) {
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (out == nullptr) return HostError(state, "GetParentMethod: null output");
  ContainerRecord* container;
  AtomRecord* method_atom;
  AtomRecord* proc_type_atom;
  // Checks its arguments as GetMethod does but searches nothing, so *out is null on success as
  // well.
  return ResolveMethodArguments(state, "GetParentMethod", handle, method,
                                procType, &container, &method_atom,
                                &proc_type_atom);
}

// Reports no errors: a null handle or name, a dead one, an unknown name and an instance that is
// itself null all give null. NGetInstance tells these cases apart.
void* QEV_CALL GetInstance(QEVContainer handle, QEVAtom implName) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  ContainerRecord* container = LiveContainer(state, handle);
  if (container == nullptr || implName == nullptr) return nullptr;
  AtomRecord* name = state->atoms.Find(implName);
  if (name == nullptr) {
    state->DeadHandleUse();
    return nullptr;
  }
  void* instance = nullptr;
  // The result can be ignored, as `instance` stays null when the name is not found.
  FindInstance(state, container, name, &instance);
  return instance;
}

QEVError QEV_CALL NGetInstance(void** out, QEVContainer handle,
                               QEVAtom implName) {
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (out == nullptr) return HostError(state, "NGetInstance: null output");
  if (handle == nullptr)
    return HostError(state, "NGetInstance: null container");
  ContainerRecord* container = state->FindContainer(handle);
  if (container == nullptr) return DeadHandleError(state, "container");
  if (implName == nullptr) {
    return HostError(state, "NGetInstance: null implementation name");
  }
  AtomRecord* name = state->atoms.Find(implName);
  if (name == nullptr) return DeadHandleError(state, "atom");
  void* instance = nullptr;
  // An instance registered as null counts as missing here, so a null error means that *out is not
  // null.
  if (!FindInstance(state, container, name, &instance) || instance == nullptr) {
    return HostError(state,
                     std::string("the container has no instance named '") +
                         name->text + "'");
  }
  *out = instance;
  return nullptr;
}

const char* QEV_CALL GetSignature(QEVContainer handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  ContainerRecord* container = LiveContainer(state, handle);
  // Points into the interface atom's text without copying it, so it is good only while that name
  // is held; RegisterInterface may replace it.
  return container != nullptr ? container->primary.signature : nullptr;
}

const volatile int32_t* QEV_CALL GetRefCountAddr(QEVContainer handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  ContainerRecord* container = LiveContainer(state, handle);
  if (container == nullptr) return nullptr;
  // The address of the live count itself, so a caller sees later changes without another call. It
  // must not be read once the container is gone, since the slot may be used again.
  return reinterpret_cast<const volatile int32_t*>(&container->refs);
}

int32_t QEV_CALL GetOffsetToPrimaryInstance() {
  // Lets a module reach the instance and its names in the record without a call. The layout check
  // at the top of the file is what makes this offset well defined.
  return static_cast<int32_t>(offsetof(ContainerRecord, primary));
}

}  // namespace procs
}  // namespace qevhost
