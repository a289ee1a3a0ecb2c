#include "handles/cpos_object.h"

#include <iterator>
#include <utility>

#include "handles/nesting_guard.h"
#include "handles/object_vtabs.h"
#include "handles/route.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/vtab.h"

using NPOSObjectImpl::POSObjectMethods;
using NPOSObjectImpl::POSObjectStaticsProcs;
using QEV_T_MT::HostContainer;

namespace {

// Made from the same list as the POSObjectMethods view, so the slot filled from a row is the one
// the view calls for that method.
const QEV_T_MT::QEVProcName kMethodRows[] = {
    POS_OBJECT_METHODS(QEV_PROC_NAME_ROW)};

bool FillMethods(QEVContainer container, QEV_T_MT::QEVProcSlot* slots) {
  return QEV_T_MT::FillVTabRows(container, kMethodRows, std::size(kMethodRows),
                                slots);
}

}  // namespace

CPOSObject::CPOSObject(QEVContainer container) {
  if (HostContainer().AddRef(container) == 0) {
    QEV_T_MT::ThrowInvalidContainer();
  }
  container_ = container;
  // The destructor does not run for a constructor that throws, so the reference taken above must
  // be given back here.
  try {
    methods_ = MethodsOf(container);
  } catch (...) {
    Reset();
    throw;
  }
}

const QEV_T_MT::QEVProcSlot* CPOSObject::MethodsOf(QEVContainer container) {
  const QEV_T_MT::QEVProcSlot* methods = QEV_T_MT::GetVTab(
      QEV_T_MT::PropertyObjectVTabs(), container, FillMethods);
  if (methods == nullptr) QEV_T_MT::ThrowInvalidContainer();
  return methods;
}

CPOSObject::CPOSObject(const CPOSObject& other) : methods_(other.methods_) {
  if (other.container_ == nullptr) return;
  if (HostContainer().AddRef(other.container_) == 0) {
    QEV_T_MT::ThrowInvalidContainer();
  }
  container_ = other.container_;
}

CPOSObject& CPOSObject::operator=(const CPOSObject& other) {
  // The copy is made first: if taking the reference raises, this handle still holds its old
  // container.
  if (this != &other) *this = CPOSObject(other);
  return *this;
}

CPOSObject::CPOSObject(CPOSObject&& other) noexcept
    : container_(std::exchange(other.container_, nullptr)),
      methods_(other.methods_) {}

CPOSObject& CPOSObject::operator=(CPOSObject&& other) noexcept {
  if (this != &other) {
    // The old container is released last: its destruction may run code
    // that looks at this handle's owner.
    QEVContainer old = std::exchange(container_, other.container_);
    other.container_ = nullptr;
    methods_ = other.methods_;
    if (old != nullptr) HostContainer().Release(old);
  }
  return *this;
}

CPOSObject::~CPOSObject() {
  if (container_ != nullptr) HostContainer().Release(container_);
}

void CPOSObject::Reset() {
  // The handle is emptied before the release, so code run by the container's destruction already
  // finds it empty.
  HostContainer().Release(std::exchange(container_, nullptr));
}

void CPOSObject::Narrow(bool isKind, bool quiet, const char* message) {
  if (isKind) return;
  Reset();
  if (!quiet) throw QEV_T_MT::POSException(message);
}

QEVContainer CPOSObject::HandOut() {
  QEVContainer container = std::exchange(container_, nullptr);
  HostContainer().DecrementWithoutDelete(container);
  return container;
}

void CPOSObject::CheckMethods() {
  if (container_ == nullptr) QEV_T_MT::ThrowInvalidContainer();
  // Assigned only when the lookup succeeds; a failure leaves the handle's reference and old table
  // in place.
  methods_ = MethodsOf(container_);
}

void CPOSObject::CheckMethodsOf(QEVContainer container) {
  MethodsOf(container);
}

QEVContainer CPOSObject::TakeReference() {
  return std::exchange(container_, nullptr);
}

CPOSObject CPOSObject::Clone() const {
  if (container_ == nullptr) {
    throw QEV_T_MT::POSException("CPOSObject::Clone failed");
  }
  return CloneThrough(methods_, container_);
}

CPOSObject CPOSObject::CloneOf(QEVContainer container) {
  return CloneThrough(MethodsOf(container), container);
}

CPOSObject CPOSObject::CloneThrough(const QEV_T_MT::QEVProcSlot* methods,
                                    QEVContainer container) {
  QEVContainer clone = POSObjectMethods(methods).Clone(container);
  if (clone == nullptr) {
    // Null alone does not tell why the copy failed; the thread's flag separates a refused depth
    // from other failures.
    if (NPOSObjectImpl::NestingGuard::LimitReached()) {
      NPOSObjectImpl::NestingGuard::ThrowTooDeep();
    }
    throw QEV_T_MT::POSException("CPOSObject::Clone failed");
  }
  return CPOSObject(clone);
}

bool CPOSObject::IsEqual(QEVContainer other) const {
  if (container_ == nullptr) return false;
  return IsEqualThrough(methods_, container_, other);
}

bool CPOSObject::IsEqual(QEVContainer container, QEVContainer other) {
  return IsEqualThrough(MethodsOf(container), container, other);
}

bool CPOSObject::IsEqualThrough(const QEV_T_MT::QEVProcSlot* methods,
                                QEVContainer container, QEVContainer other) {
  // A 0 means either unequal or refused for depth, so only a nonzero answer is returned without
  // looking at the flag.
  if (POSObjectMethods(methods).IsEqual(container, other) != 0) return true;
  if (NPOSObjectImpl::NestingGuard::LimitReached()) {
    NPOSObjectImpl::NestingGuard::ThrowTooDeep();
  }
  return false;
}

void CPOSObject::DebugDump() const {
  if (const QEV_T_MT::QEVProcSlot* procs =
          NPOSObjectImpl::g_object_statics_route.Refresh()) {
    POSObjectStaticsProcs(procs).DebugDump(container_);
  }
}

CPOSObject CPOSObject::CreateFromText(const char* text,
                                      const char** errorPosition, bool quiet) {
  const QEV_T_MT::QEVProcSlot* procs =
      NPOSObjectImpl::g_object_statics_route.Refresh();
  if (procs == nullptr) return CPOSObject();
  QEVContainer object =
      POSObjectStaticsProcs(procs).CreateFromText(text, errorPosition);
  if (object != nullptr) return CPOSObject(object);
  if (!quiet) throw QEV_T_MT::POSException("CreateFromText failed");
  return CPOSObject();
}
