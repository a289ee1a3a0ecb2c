/*
 * Manages one counted reference to a host atom and caches the text pointer beside it, so comparing
 * holders needs no host call. Copies and Share add a reference, moves and Adopt hand one over, and
 * Reset gives it back.
 */
#include "runtime/string_atom.h"

#include <utility>

#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace QEV_T_MT {

// Adds no reference: it takes over the one the caller has, which is why Share calls AddRef before
// coming here.
CQEVStringAtom::CQEVStringAtom(QEVAtom atom) noexcept
    : atom_(atom),
      text_(atom != nullptr ? HostString().GetCString(atom) : nullptr) {}

CQEVStringAtom::CQEVStringAtom(const char* text)
    : CQEVStringAtom(CheckAllocated(HostString().NewStringAtom(text))) {}

CQEVStringAtom CQEVStringAtom::Adopt(QEVAtom atom) noexcept {
  return CQEVStringAtom(atom);
}

CQEVStringAtom CQEVStringAtom::Share(QEVAtom atom) noexcept {
  if (atom != nullptr) HostString().AddRef(atom);
  return CQEVStringAtom(atom);
}

CQEVStringAtom::CQEVStringAtom(const CQEVStringAtom& other) noexcept
    : atom_(other.atom_), text_(other.text_) {
  if (atom_ != nullptr) HostString().AddRef(atom_);
}

CQEVStringAtom::CQEVStringAtom(CQEVStringAtom&& other) noexcept
    : atom_(std::exchange(other.atom_, nullptr)),
      text_(std::exchange(other.text_, nullptr)) {}

CQEVStringAtom& CQEVStringAtom::operator=(
    const CQEVStringAtom& other) noexcept {
  // The temporary takes its own reference first, and the move assignment then drops the old atom
  // and empties the temporary.
  if (this != &other) *this = CQEVStringAtom(other);
  return *this;
}

CQEVStringAtom& CQEVStringAtom::operator=(CQEVStringAtom&& other) noexcept {
  if (this != &other) {
    // The old reference must go before atom_ is overwritten, or it would be lost. Without the self
    // test, this would drop the very atom about to be taken.
    Reset();
    atom_ = std::exchange(other.atom_, nullptr);
    text_ = std::exchange(other.text_, nullptr);
  }
  return *this;
}

CQEVStringAtom::~CQEVStringAtom() { Reset(); }

QEVAtom CQEVStringAtom::Detach() noexcept {
  text_ = nullptr;
  return std::exchange(atom_, nullptr);
}

void CQEVStringAtom::Reset() noexcept {
  // Detach empties the holder before the host call, so the holder never names an atom already
  // given back, and a second Reset does nothing.
  QEVAtom atom = Detach();
  if (atom != nullptr) HostString().DeleteStringAtom(atom);
}

}  // namespace QEV_T_MT
