#include "procs.h"
#include "state.h"

namespace qevhost {
namespace procs {

namespace {

// The live atom at `handle`; a dead or foreign one is counted.
AtomRecord* LiveAtom(Broker::State* state, QEVAtom handle) {
  AtomRecord* atom = state->atoms.Find(handle);
  if (atom == nullptr) state->DeadHandleUse();
  return atom;
}

}  // namespace

QEVAtom QEV_CALL NewStringAtom(const char* text) {
  Broker::State* state = CurrentState();
  if (state == nullptr || text == nullptr || state->Fails(Facility::kAtom)) {
    return nullptr;
  }
  return reinterpret_cast<QEVAtom>(state->atoms.Intern(text, Holder::kClient));
}

void QEV_CALL DeleteStringAtom(QEVAtom handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return;
  AtomRecord* atom = LiveAtom(state, handle);
  // Dropping a reference the client does not hold counts as a dead use.
  if (atom != nullptr && !state->atoms.Release(atom, Holder::kClient)) {
    state->DeadHandleUse();
  }
}

const char* QEV_CALL GetCString(QEVAtom handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return nullptr;
  AtomRecord* atom = LiveAtom(state, handle);
  return atom != nullptr ? atom->text : nullptr;
}

void QEV_CALL AddRefStringAtom(QEVAtom handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return;
  AtomRecord* atom = LiveAtom(state, handle);
  if (atom != nullptr) state->atoms.AddRef(atom, Holder::kClient);
}

}  // namespace procs
}  // namespace qevhost
