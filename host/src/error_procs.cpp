/*
 * Makes, shares and frees the broker's error records and implements the error procedures that
 * clients call. A handle is the record's address cast to an opaque type, and the procedures that
 * take one resolve it through FindError before touching the record. Ordinary errors start with one
 * reference and are discarded when it goes, while core errors start with none and outlive their
 * holders. The live count therefore follows ordinary records from creation to discard, but core
 * records from first holder to last. When no new record can be made, the caller gets a reference
 * to the out-of-memory core error instead.
 */
#include <string_view>

#include "host_errors.h"
#include "procs.h"
#include "state.h"

namespace qevhost {

namespace {

QEVError Handle(ErrorRecord* error) {
  return reinterpret_cast<QEVError>(error);
}
QEVAtom Handle(AtomRecord* atom) { return reinterpret_cast<QEVAtom>(atom); }

// Returns null when the record or either string cannot be had, with whatever was already taken
// given back.
ErrorRecord* MakeError(Broker::State* state, std::string_view message,
                       std::string_view component, int32_t id, bool core) {
  ErrorRecord* error = nullptr;
  try {
    error = state->error_arena.Allocate();
  } catch (const std::bad_alloc&) {
  }
  if (error == nullptr) return nullptr;
  AtomRecord* message_atom = state->atoms.Intern(message, Holder::kHost);
  AtomRecord* component_atom = state->atoms.Intern(component, Holder::kHost);
  // One intern may have succeeded while the other failed, so each atom is tested separately before
  // the slot is returned.
  if (message_atom == nullptr || component_atom == nullptr) {
    if (message_atom) state->atoms.Release(message_atom, Holder::kHost);
    if (component_atom) state->atoms.Release(component_atom, Holder::kHost);
    state->error_arena.Free(error);
    return nullptr;
  }
  error->message = message_atom;
  error->component = component_atom;
  error->id = id;
  error->core = core;
  error->refs.store(core ? 0 : 1, std::memory_order_relaxed);
  // Stored last, with release order: a thread whose acquire load in FindError sees kLiveError also
  // sees the fields written above.
  error->check.store(kLiveError, std::memory_order_release);
  if (!core) state->Count(state->live.errors, 1);
  return error;
}

// A new reference to a core error; a core error counts as live while a
// client holds one.
QEVError ShareCoreError(Broker::State* state, int n) {
  ErrorRecord* error = state->core_errors[n];
  // fetch_add yields the count before the addition, so 0 marks the first holder. Going from 0 to 1
  // adds one live error; going from 1 to 2 adds nothing.
  if (error->refs.fetch_add(1, std::memory_order_relaxed) == 0) {
    state->Count(state->live.errors, 1);
  }
  return Handle(error);
}

// A string_view must not be built from a null pointer, so null text becomes empty text.
std::string_view TextOrEmpty(const char* text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace

ErrorRecord* Broker::State::FindError(const void* handle) const {
  if (!checked) return Trusted<ErrorRecord>(handle);
  ErrorRecord* error = error_arena.Find(handle);
  // Finding a slot is not enough, since its record may already be marked kDead; the check value
  // decides.
  if (error == nullptr ||
      error->check.load(std::memory_order_acquire) != kLiveError) {
    return nullptr;
  }
  return error;
}

QEVError HostError(Broker::State* state, const std::string& message) {
  ErrorRecord* error = MakeError(state, message, kHostComponent, 0, false);
  return error != nullptr ? Handle(error) : OutOfMemoryError(state);
}

// Takes a reference to a record that already exists, so it allocates nothing and still works when
// memory has run out.
QEVError OutOfMemoryError(Broker::State* state) {
  return ShareCoreError(state, QEV_CORE_ERROR_OUT_OF_MEMORY);
}

QEVError DeadHandleError(Broker::State* state, const char* kind) {
  state->DeadHandleUse();
  return HostError(state, std::string("dead or foreign ") + kind + " handle");
}

ErrorRecord* NewCoreError(Broker::State* state, const char* message,
                          const char* component, int32_t id) {
  return MakeError(state, message, component, id, true);
}

// The atoms are released while the record is still ours, and the slot goes back last because it
// may then be reused. The live count is left to the caller.
void DiscardError(Broker::State* state, ErrorRecord* error) {
  state->atoms.Release(error->message, Holder::kHost);
  state->atoms.Release(error->component, Holder::kHost);
  error->check.store(kDead, std::memory_order_release);
  state->error_arena.Free(error);
}

namespace procs {

QEVError QEV_CALL NewError(const char* message, const char* component,
                           int32_t id, int32_t, int32_t) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  ErrorRecord* error =
      MakeError(state, TextOrEmpty(message), TextOrEmpty(component), id, false);
  return error != nullptr ? Handle(error) : OutOfMemoryError(state);
}

QEVError QEV_CALL GetCoreError(int32_t n) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  // Every other number maps to the general core error, so a client's value never becomes an index
  // into core_errors.
  return ShareCoreError(state, n == QEV_CORE_ERROR_OUT_OF_MEMORY
                                   ? QEV_CORE_ERROR_OUT_OF_MEMORY
                                   : QEV_CORE_ERROR_ANY);
}

QEVError QEV_CALL AddRefError(QEVError handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return nullptr;
  ErrorRecord* error = state->FindError(handle);
  if (error == nullptr) {
    state->DeadHandleUse();
    return nullptr;
  }
  // A core record survives its last release, so its handle can be taken up again; that step from 0
  // counts it as live once more.
  if (error->refs.fetch_add(1, std::memory_order_relaxed) == 0 && error->core) {
    state->Count(state->live.errors, 1);
  }
  return handle;
}

void QEV_CALL ReleaseError(QEVError handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return;
  ErrorRecord* error = state->FindError(handle);
  // A record that was not found is treated as having 0 references, so the loop returns before it
  // would dereference the null pointer.
  int32_t refs = error != nullptr ? error->refs.load() : 0;
  // A compare-and-swap loop rather than a plain subtraction keeps the count from dropping below
  // zero. A failed exchange reloads refs, so the test is repeated on the fresh value.
  do {
    if (refs <= 0) {
      // A dead error, or a core error nobody holds.
      state->DeadHandleUse();
      return;
    }
  } while (!error->refs.compare_exchange_weak(refs, refs - 1,
                                              std::memory_order_acq_rel));
  // refs still holds the count before the drop: of two holders, the first sees 2 and stops here,
  // the second sees 1 and goes on.
  if (refs != 1) return;
  state->Count(state->live.errors, -1);
  if (!error->core) DiscardError(state, error);
}

QEVAtom QEV_CALL GetErrorMessage(QEVError handle) {
  QEVAtom message = nullptr;
  GetErrorInfo(handle, &message, nullptr, nullptr);
  return message;
}

QEVAtom QEV_CALL GetErrorComponent(QEVError handle) {
  QEVAtom component = nullptr;
  GetErrorInfo(handle, nullptr, &component, nullptr);
  return component;
}

// Gives 0 for a handle that cannot be resolved as well as for an error whose id is 0; the result
// of GetErrorInfo tells the two apart.
int32_t QEV_CALL GetErrorID(QEVError handle) {
  int32_t id = 0;
  GetErrorInfo(handle, nullptr, nullptr, &id);
  return id;
}

int32_t QEV_CALL GetErrorInfo(QEVError handle, QEVAtom* outMessage,
                              QEVAtom* outComponent, int32_t* outID) {
  // Cleared before the handle is looked at, so each early return leaves the requested outputs null
  // or 0.
  if (outMessage != nullptr) *outMessage = nullptr;
  if (outComponent != nullptr) *outComponent = nullptr;
  if (outID != nullptr) *outID = 0;
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return 0;
  ErrorRecord* error = state->FindError(handle);
  if (error == nullptr) {
    state->DeadHandleUse();
    return 0;
  }
  // No reference is added for the caller; the atoms stay held by the error until DiscardError
  // releases them.
  if (outMessage != nullptr) *outMessage = Handle(error->message);
  if (outComponent != nullptr) *outComponent = Handle(error->component);
  if (outID != nullptr) *outID = error->id;
  return 1;
}

}  // namespace procs
}  // namespace qevhost
