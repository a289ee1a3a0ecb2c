// CPOSUnicodeString: a handle on a Unicode-string object (16-bit code units).
#ifndef QEV_HANDLES_CPOS_UNICODE_STRING_H_
#define QEV_HANDLES_CPOS_UNICODE_STRING_H_

#include <cstdint>

#include "handles/cpos_object.h"

class CPOSUnicodeString : public CPOSObject {
 public:
  // Narrows `object`: empty when it is not a Unicode string and `quiet` is
  // set, else raises "downcast from CPOSObject to CPOSUnicodeString failed".
  explicit CPOSUnicodeString(const CPOSObject& object, bool quiet = false);
  // The same, taking over the reference of `object`, which is left empty.
  explicit CPOSUnicodeString(CPOSObject&& object, bool quiet = false);
  // Whether `object` holds a Unicode string: the kind test of the narrowing
  // constructors, without taking a reference.
  static bool IsKindOf(const CPOSObject& object);
  // A new object holding the units of `units` up to its first zero unit.
  explicit CPOSUnicodeString(const uint16_t* units);

  // The units, zero-terminated; valid while the object lives.
  const uint16_t* Get() const;
  // The number of units before the terminating zero unit.
  uint32_t Length() const;

  // The readers above for a container that the caller holds throughout,
  // without a handle (and a reference) of their own.
  static const uint16_t* GetOf(QEVContainer object);
};

#endif  // QEV_HANDLES_CPOS_UNICODE_STRING_H_
