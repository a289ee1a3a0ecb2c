/*
 * Translates between host errors and C++ exceptions. CQEVError is the exception that carries a
 * host error and one reference to it; QEVThrowError raises a host error as one, and
 * QEVErrorFromException turns a caught exception back into a host error. Out of memory is the
 * special case: it travels as std::bad_alloc on the C++ side and as a core error on the host side.
 * Two further errors are kept in module-wide slots.
 */
#include "runtime/errors.h"

#include <cstring>

#include "runtime/host_interfaces.h"

namespace QEV_T_MT {
namespace {

CQEVError g_catchAllError;
CQEVError g_outOfMemoryError;

// The text of a host atom, or "" when there is none.
const char* AtomText(QEVAtom atom) {
  const char* text = atom != nullptr ? HostString().GetCString(atom) : nullptr;
  return text != nullptr ? text : "";
}

// Before the first bootstrap the error interface is not there yet.
bool CanMakeErrors() {
  return HostError().At(QEVErrorProcs::kNewError) != nullptr;
}

QEVError NewHostError(const char* message, const char* component, int32_t id,
                      int32_t second, int32_t third) {
  // A CQEVError built while this answers null can still be thrown, but it holds no error and its
  // what() says "Invalid CQEVError".
  if (!CanMakeErrors()) return nullptr;
  return HostError().NewError(message, component, id, second, third);
}

}  // namespace

CQEVError::CQEVError(const char* message, const char* component, int32_t id,
                     int32_t second, int32_t third) noexcept
    : error_(NewHostError(message, component, id, second, third)) {}

CQEVError::CQEVError(const std::exception& caught) noexcept
    : error_(QEVErrorFromException(caught)) {}

CQEVError::CQEVError(const CQEVError& other) noexcept
    : std::exception(other), error_(other.NewReference()) {}

CQEVError& CQEVError::operator=(const CQEVError& other) noexcept {
  QEVError old = error_;
  // Taking the new reference before releasing the old one makes self-assignment work: a count of 1
  // goes to 2 and back to 1.
  error_ = other.NewReference();
  if (old != nullptr) HostError().Release(old);
  return *this;
}

CQEVError::~CQEVError() { HostError().Release(error_); }

const char* CQEVError::what() const noexcept {
  if (error_ == nullptr) return "Invalid CQEVError";
  return AtomText(HostError().GetErrorMessage(error_));
}

bool CQEVError::IsError(const char* component, int32_t id) const noexcept {
  if (error_ == nullptr) return component[0] == '\0' && id == 0;
  return std::strcmp(AtomText(HostError().GetComponent(error_)), component) ==
             0 &&
         HostError().GetID(error_) == id;
}

QEVError CQEVError::NewReference() const noexcept {
  return error_ != nullptr ? HostError().AddRef(error_) : nullptr;
}

void CQEVError::Clear() noexcept {
  QEVError old = error_;
  error_ = nullptr;
  if (old != nullptr) HostError().Release(old);
}

void QEVThrowError(QEVError error) {
  // The holder owns the reference from here on, so both throws below release it.
  CQEVError held(error, CQEVError::AdoptTag());
  // Callers can thus catch std::bad_alloc whether the host or the module itself ran out of memory.
  if (held.IsError("ZOR", QEV_CORE_ERROR_OUT_OF_MEMORY)) {
    held.Clear();
    throw std::bad_alloc();
  }
  throw held;
}

QEVError QEVErrorFromException(const std::exception& caught) noexcept {
  // A CQEVError is tested first so that its own host error survives with component and id. The
  // general path at the end would keep just the message, under component "ZOR" and id 0.
  if (const auto* error = dynamic_cast<const CQEVError*>(&caught)) {
    return error->NewReference();
  }
  if (dynamic_cast<const std::bad_alloc*>(&caught) != nullptr) {
    if (!CanMakeErrors()) return nullptr;
    return HostError().GetCoreError(QEV_CORE_ERROR_OUT_OF_MEMORY);
  }
  return NewHostError(caught.what(), "ZOR", 0, 0, 0);
}

void ThrowMissingInterface() { throw CQEVError("Missing Interface", "QEV"); }
void ThrowMissingProc() { throw CQEVError("", "QEV"); }
void ThrowNoSignature() { throw CQEVError("couldn't get signature", ""); }
void ThrowInvalidContainer() { throw CQEVError("invalid container", ""); }

// Both slots are answered by reference, so an assignment through the result changes the
// module-wide object; ErrorForFailure takes its fallback from the first one.
CQEVError& CatchAllErrorSlot() { return g_catchAllError; }
CQEVError& OutOfMemorySlot() { return g_outOfMemoryError; }

}  // namespace QEV_T_MT
