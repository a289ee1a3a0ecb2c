// The exceptions that carry failures inside the module, and their conversion
// from and to host error objects.
//
// Inside the module every failure is an exception of the standard family:
//   CQEVError     holds (at most) one counted reference to a host error;
//   ZORException  a fixed text, not copied;
//   POSException  a ZORException of the property, streamer and validator code;
//   std::bad_alloc  out of memory ("bad allocation"); an error with component
//                 "ZOR" and ID 1 always becomes one.
// A broker procedure's error answer is handled with ThrowIfError: null goes
// on, anything else is raised with QEVThrowError.
#ifndef QEV_RUNTIME_ERRORS_H_
#define QEV_RUNTIME_ERRORS_H_

#include <cstdint>
#include <exception>
#include <new>

#include "qev/types.h"

namespace QEV_T_MT {

class CQEVError : public std::exception {
 public:
  struct AdoptTag {};

  // Holds no error.
  CQEVError() noexcept : error_(nullptr) {}
  // A new host error from NewError(message, component, id, second, third);
  // holds none when the host answers null.
  CQEVError(const char* message, const char* component, int32_t id = 0,
            int32_t second = 0, int32_t third = 0) noexcept;
  // Takes over the reference of an error a broker procedure just answered.
  CQEVError(QEVError error, AdoptTag) noexcept : error_(error) {}
  // The error QEVErrorFromException answers for caught.
  explicit CQEVError(const std::exception& caught) noexcept;

  CQEVError(const CQEVError& other) noexcept;
  // Adds a reference to other's error before releasing the one held.
  CQEVError& operator=(const CQEVError& other) noexcept;
  // Calls Release, also when holding no error (the host accepts null).
  ~CQEVError() override;

  // The error's message text, valid while the error lives; "Invalid
  // CQEVError" when there is none.
  const char* what() const noexcept override;

  // True when the component text equals component byte for byte and the ID
  // equals id. Without an error the component is "" and the ID 0.
  bool IsError(const char* component, int32_t id) const noexcept;

  QEVError Get() const noexcept { return error_; }
  bool HasError() const noexcept { return error_ != nullptr; }
  // A new reference to the held error for a caller who takes it over; null
  // when there is none.
  QEVError NewReference() const noexcept;
  // Releases the held error, leaving this empty.
  void Clear() noexcept;

 private:
  QEVError error_;
};

// A failure with a fixed text. The text is not copied: pass only texts that
// outlive the exception (string literals).
class ZORException : public std::exception {
 public:
  explicit ZORException(const char* message) noexcept : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

class POSException : public ZORException {
 public:
  explicit POSException(const char* message) noexcept : ZORException(message) {}
};

// Takes over error (non-null, just answered by a broker procedure) and
// raises it: std::bad_alloc (releasing it) when it is ("ZOR", 1), otherwise a
// CQEVError holding it.
[[noreturn]] void QEVThrowError(QEVError error);

// Goes on when error is null; otherwise QEVThrowError(error).
inline void ThrowIfError(QEVError error) {
  if (error != nullptr) QEVThrowError(error);
}

// A new reference to a host error that describes caught: a CQEVError's own
// error (null when it holds none), core error 1 for std::bad_alloc, and for
// any other exception NewError(what(), "ZOR", 0, 0, 0).
QEVError QEVErrorFromException(const std::exception& caught) noexcept;

// The fixed-message failures of the module frame, all CQEVError.
[[noreturn]] void ThrowMissingInterface();  // "Missing Interface", "QEV"
[[noreturn]] void ThrowMissingProc();       // "", "QEV"
[[noreturn]] void ThrowNoSignature();       // "couldn't get signature", ""
[[noreturn]] void ThrowInvalidContainer();  // "invalid container", ""

// Raises std::bad_alloc when block is null; answers it otherwise. For every
// host allocation: Alloc, Realloc, NewStringAtom, NewBuffer.
template <class T>
T* CheckAllocated(T* block) {
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// The two module-wide slots, filled by the bootstrap with core errors 0 and
// 1 and emptied at termination. The catch-all error is what the module hands
// out for a failure it cannot describe.
CQEVError& CatchAllErrorSlot();
CQEVError& OutOfMemorySlot();

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_ERRORS_H_
