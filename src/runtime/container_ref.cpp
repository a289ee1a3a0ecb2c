/*
 * Keeps one counted broker reference per non-empty holder. Copies take a reference of their own
 * through AddRef, moves pass the pointer on without touching the count, and Detach hands the
 * container out uncounted.
 */
#include "runtime/container_ref.h"

#include <utility>

#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace QEV_T_MT {

CQEVContainerRef::CQEVContainerRef(QEVContainer container)
    : container_(nullptr) {
  Attach(container);
}

CQEVContainerRef::CQEVContainerRef(const CQEVContainerRef& other)
    : container_(nullptr) {
  if (HostContainer().AddRef(other.container_) != 0) {
    container_ = other.container_;
  } else if (!other.IsEmpty()) {
    ThrowInvalidContainer();
  }
}

CQEVContainerRef::CQEVContainerRef(CQEVContainerRef&& other) noexcept
    : container_(std::exchange(other.container_, nullptr)) {}

CQEVContainerRef& CQEVContainerRef::operator=(const CQEVContainerRef& other) {
  if (this == &other) return *this;
  // Attach raises for null, so an empty source has to be handled apart.
  if (other.IsEmpty()) {
    Reset();
  } else {
    Attach(other.container_);
  }
  return *this;
}

CQEVContainerRef& CQEVContainerRef::operator=(
    CQEVContainerRef&& other) noexcept {
  if (this != &other) {
    Reset();
    container_ = std::exchange(other.container_, nullptr);
  }
  return *this;
}

CQEVContainerRef::~CQEVContainerRef() { HostContainer().Release(container_); }

void CQEVContainerRef::Attach(QEVContainer container) {
  // The new reference is taken before the old one is dropped. Attaching the container already held
  // then moves its count from 1 to 2 and back to 1; the other order would reach 0 and destroy it.
  bool taken = HostContainer().AddRef(container) != 0;
  Reset();
  if (!taken) ThrowInvalidContainer();
  container_ = container;
}

void CQEVContainerRef::Reset() noexcept {
  // The member is cleared before Release, so code run by the release already finds this holder
  // empty.
  QEVContainer old = std::exchange(container_, nullptr);
  if (old != nullptr) HostContainer().Release(old);
}

QEVContainer CQEVContainerRef::Detach() noexcept {
  QEVContainer container = std::exchange(container_, nullptr);
  if (container != nullptr) HostContainer().DecrementWithoutDelete(container);
  return container;
}

}  // namespace QEV_T_MT
