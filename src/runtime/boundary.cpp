#include "runtime/boundary.h"

#include <new>

#include "runtime/broker.h"
#include "runtime/errors.h"

namespace QEV_T_MT {

const char* FailureText(const std::exception& caught) noexcept {
  if (dynamic_cast<const std::bad_alloc*>(&caught) != nullptr) {
    return "bad allocation";
  }
  return caught.what();
}

void ReportFailure(const std::exception* caught) noexcept {
  ReportFailureText(caught != nullptr ? FailureText(*caught)
                                      : "unknown QEV error");
}

QEVError ErrorForFailure(const std::exception* caught) noexcept {
  if (caught != nullptr) {
    CQEVError temporary(*caught);
    QEVError error = temporary.NewReference();
    if (error != nullptr) return error;
  }
  // A foreign exception, or one for which the host gave no error (a
  // CQEVError holding none, a NewError answering null): null would read as
  // success.
  return CatchAllErrorSlot().NewReference();
}

}  // namespace QEV_T_MT
