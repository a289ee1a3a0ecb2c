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

// Runs once no holder is left, so nothing adds instances any more; the lock
// is taken only when there are further instances, so that the last Release
// of a plain container takes none.
void Destroy(Broker::State* state, ContainerRecord* container) {
  ContainerExtras* extras = nullptr;
  if (container->extras != nullptr) {
    std::lock_guard<std::mutex> lock(state->extras_mutex);
    extras = container->extras;
    container->extras = nullptr;
  }
  if (extras != nullptr) {
    for (auto it = extras->instances.rbegin(); it != extras->instances.rend();
         ++it) {
      if (it->destroy != nullptr) it->destroy(it->instance);
      state->atoms.Release(it->name, Holder::kHost);
    }
    if (extras->clone_of != nullptr) {
      ReleaseContainer(state, extras->clone_of);
    }
    delete extras;
  }
  if (container->destroy != nullptr) {
    container->destroy(container->primary.instance);
  }
  if (container->impl_atom) {
    state->atoms.Release(container->impl_atom, Holder::kHost);
  }
  if (container->iface_atom) {
    state->atoms.Release(container->iface_atom, Holder::kHost);
  }
  const bool stream =
      container->check.load(std::memory_order_relaxed) == kLiveStream;
  container->check.store(kDead, std::memory_order_release);
  container->primary = QEVPrimaryInstanceRecord{nullptr, nullptr, nullptr};
  container->destroy = nullptr;
  container->impl_atom = nullptr;
  container->iface_atom = nullptr;
  state->Count(state->live.containers, -1);
  if (stream) state->Count(state->live.streams, -1);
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

// The further instance registered under `name`, or null; under the extras
// mutex.
const ContainerExtras::Instance* FindExtraLocked(ContainerRecord* container,
                                                 AtomRecord* name) {
  if (container->extras == nullptr) return nullptr;
  for (const auto& entry : container->extras->instances) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Whether an instance is registered under `name`; under the extras mutex.
bool HasInstanceLocked(ContainerRecord* container, AtomRecord* name) {
  return container->impl_atom == name ||
         FindExtraLocked(container, name) != nullptr;
}

// The instance registered under `name`; false when there is none.
bool FindInstance(Broker::State* state, ContainerRecord* container,
                  AtomRecord* name, void** instance) {
  if (container->impl_atom == name) {
    *instance = container->primary.instance;
    return true;
  }
  std::lock_guard<std::mutex> lock(state->extras_mutex);
  const ContainerExtras::Instance* entry = FindExtraLocked(container, name);
  if (entry == nullptr) return false;
  *instance = entry->instance;
  return true;
}

}  // namespace

ContainerRecord* Broker::State::FindContainer(const void* handle) const {
  if (!checked) return Trusted<ContainerRecord>(handle);
  ContainerRecord* container = container_arena.Find(handle);
  if (container == nullptr) return nullptr;
  const uint32_t check = container->check.load(std::memory_order_acquire);
  return check == kLiveContainer || check == kLiveStream ? container : nullptr;
}

bool MakeContainer(Broker::State* state, void* instance, AtomRecord* impl,
                   QEVReleaseProc destroy, AtomRecord* iface, uint32_t check,
                   ContainerRecord** out) {
  ContainerRecord* container = nullptr;
  try {
    container = state->container_arena.Allocate();
  } catch (const std::bad_alloc&) {
  }
  if (container == nullptr) return false;
  if (impl != nullptr) state->atoms.AddRef(impl, Holder::kHost);
  if (iface != nullptr) state->atoms.AddRef(iface, Holder::kHost);
  container->impl_atom = impl;
  container->iface_atom = iface;
  container->primary.implName = impl != nullptr ? impl->text : nullptr;
  container->primary.signature = iface != nullptr ? iface->text : nullptr;
  container->primary.instance = instance;
  container->destroy = destroy;
  container->extras = nullptr;
  container->refs.store(0, std::memory_order_relaxed);
  state->Count(state->live.containers, 1);
  if (check == kLiveStream) state->Count(state->live.streams, 1);
  container->check.store(check, std::memory_order_release);
  *out = container;
  return true;
}

void ReleaseContainer(Broker::State* state, ContainerRecord* container) {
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
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (out == nullptr) return HostError(state, "NewFullContainer: null output");
  bool impl_ok, iface_ok;
  AtomRecord* impl = AtomArgument(state, implName, &impl_ok);
  AtomRecord* iface = AtomArgument(state, ifaceName, &iface_ok);
  if (!impl_ok || !iface_ok) return DeadHandleError(state, "atom");
  if (state->Fails(Facility::kContainer)) return OutOfMemoryError(state);
  ContainerRecord* container;
  if (!MakeContainer(state, instance, impl, destroy, iface, kLiveContainer,
                     &container)) {
    return OutOfMemoryError(state);
  }
  *out = Handle(container);
  return nullptr;
}

QEVError QEV_CALL NewContainer(QEVContainer* out, void* instance,
                               QEVAtom implName, QEVReleaseProc destroy) {
  return NewFullContainer(out, instance, implName, destroy, implName, 0, 0, 0);
}

QEVError QEV_CALL CloneContainer(QEVContainer* out, QEVContainer handle) {
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (out == nullptr) return HostError(state, "CloneContainer: null output");
  if (handle == nullptr)
    return HostError(state, "CloneContainer: null container");
  ContainerRecord* source = state->FindContainer(handle);
  if (source == nullptr) return DeadHandleError(state, "container");
  ContainerExtras* extras = new (std::nothrow) ContainerExtras;
  if (extras == nullptr) return OutOfMemoryError(state);
  try {
    std::lock_guard<std::mutex> lock(state->extras_mutex);
    if (source->extras != nullptr) {
      for (const auto& entry : source->extras->instances) {
        extras->instances.push_back({entry.name, entry.instance, nullptr});
      }
    }
  } catch (const std::bad_alloc&) {
    delete extras;
    return OutOfMemoryError(state);
  }
  ContainerRecord* clone;
  if (!MakeContainer(state, source->primary.instance, source->impl_atom,
                     nullptr, source->iface_atom, kLiveContainer, &clone)) {
    delete extras;
    return OutOfMemoryError(state);
  }
  for (const auto& entry : extras->instances) {
    state->atoms.AddRef(entry.name, Holder::kHost);
  }
  source->refs.fetch_add(1, std::memory_order_relaxed);
  extras->clone_of = source;
  clone->extras = extras;
  *out = Handle(clone);
  return nullptr;
}

int32_t QEV_CALL AddRefContainer(QEVContainer handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return 0;
  ContainerRecord* container = LiveContainer(state, handle);
  if (container == nullptr) return 0;
  int32_t refs = container->refs.load(std::memory_order_relaxed);
  do {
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
  if (!container->refs.compare_exchange_strong(expected, kDying,
                                               std::memory_order_acq_rel)) {
    return 0;
  }
  Destroy(state, container);
  return 1;
}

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
  if (iface != nullptr) state->atoms.AddRef(iface, Holder::kHost);
  AtomRecord* old = container->iface_atom;
  container->iface_atom = iface;
  container->primary.signature = iface != nullptr ? iface->text : nullptr;
  if (old != nullptr) state->atoms.Release(old, Holder::kHost);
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
  std::unique_lock<std::mutex> lock(state->extras_mutex);
  if (HasInstanceLocked(container, name)) {
    lock.unlock();
    return HostError(state, std::string("an instance named '") + name->text +
                                "' is already registered");
  }
  try {
    if (container->extras == nullptr) container->extras = new ContainerExtras;
    container->extras->instances.push_back({name, instance, destroy});
  } catch (const std::bad_alloc&) {
    lock.unlock();
    return OutOfMemoryError(state);
  }
  state->atoms.AddRef(name, Holder::kHost);
  return nullptr;
}

QEVError QEV_CALL GetMethod(QEVProc* out, QEVContainer handle, QEVAtom method,
                            QEVAtom procType, intptr_t) {
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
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
  AtomRecord* iface = container->iface_atom;
  if (iface == nullptr) return nullptr;
  const std::string_view iface_text(iface->text, iface->length);
  const std::string_view method_text(method_atom->text, method_atom->length);
  if (state->withholding.any.load(std::memory_order_relaxed)) {
    if (state->withholding.Row(iface_text, method_text)) return nullptr;
    if (container->check.load(std::memory_order_relaxed) == kLiveStream &&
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
  return ResolveMethodArguments(state, "GetParentMethod", handle, method,
                                procType, &container, &method_atom,
                                &proc_type_atom);
}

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
  return container != nullptr ? container->primary.signature : nullptr;
}

const volatile int32_t* QEV_CALL GetRefCountAddr(QEVContainer handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  ContainerRecord* container = LiveContainer(state, handle);
  if (container == nullptr) return nullptr;
  return reinterpret_cast<const volatile int32_t*>(&container->refs);
}

int32_t QEV_CALL GetOffsetToPrimaryInstance() {
  return static_cast<int32_t>(offsetof(ContainerRecord, primary));
}

}  // namespace procs
}  // namespace qevhost
