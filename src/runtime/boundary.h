// The two ways in which a published procedure turns whatever its body raises
// into an answer for its caller. No exception leaves either boundary.
//
// Reporting boundary (property, streamer and validator procedures):
//   int32_t QEV_CALL IsPOSNumber(QEVContainer object) {
//     return ReportingBoundary<int32_t>(0, [&] { return ...; });
//   }
// A failure is reported through QEVReportError with its text ("unknown QEV
// error" for exceptions outside the standard family) and the procedure
// answers failureValue.
//
// Error-returning boundary (stream callbacks, directory procedures,
// NewTempFileStream):
//   QEVError QEV_CALL Delete(QEVContainer dir, QEVAtom name) {
//     return ErrorReturningBoundary([&] { ... });
//   }
// Success answers null; a failure answers a host error carrying one
// reference for the caller, never null.
#ifndef QEV_RUNTIME_BOUNDARY_H_
#define QEV_RUNTIME_BOUNDARY_H_

#include <exception>
#include <utility>

#include "qev/types.h"

namespace QEV_T_MT {

// The text a failure is reported with: "bad allocation" for std::bad_alloc,
// what() for the rest.
const char* FailureText(const std::exception& caught) noexcept;

// Reports caught (or "unknown QEV error" for a foreign exception when caught
// is null) through QEVReportError.
void ReportFailure(const std::exception* caught) noexcept;

// The error an error-returning boundary answers for caught (null: a foreign
// exception): QEVErrorFromException's, or the catch-all error with one
// reference added when that gives none. Never null while the module is
// initialised.
QEVError ErrorForFailure(const std::exception* caught) noexcept;

template <class R, class Body>
R ReportingBoundary(R failureValue, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& caught) {
    ReportFailure(&caught);
  } catch (...) {
    ReportFailure(nullptr);
  }
  return failureValue;
}

// The reporting boundary of a procedure that answers nothing.
template <class Body>
void ReportingBoundary(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& caught) {
    ReportFailure(&caught);
  } catch (...) {
    ReportFailure(nullptr);
  }
}

template <class Body>
QEVError ErrorReturningBoundary(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return nullptr;
  } catch (const std::exception& caught) {
    return ErrorForFailure(&caught);
  } catch (...) {
    return ErrorForFailure(nullptr);
  }
}

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_BOUNDARY_H_
