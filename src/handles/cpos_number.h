// CPOSNumber: a handle on a number object (a 64-bit IEEE double).
#ifndef QEV_HANDLES_CPOS_NUMBER_H_
#define QEV_HANDLES_CPOS_NUMBER_H_

#include "handles/cpos_object.h"

class CPOSNumber : public CPOSObject {
 public:
  // Narrows `object`: empty when it is not a number and `quiet` is set,
  // else raises "downcast from CPOSObject to CPOSNumber failed".
  explicit CPOSNumber(const CPOSObject& object, bool quiet = false);
  // The same, taking over the reference of `object`, which is left empty.
  explicit CPOSNumber(CPOSObject&& object, bool quiet = false);
  // Whether `object` holds a number: the kind test of the narrowing
  // constructors, without taking a reference.
  static bool IsKindOf(const CPOSObject& object);
  // A new number object holding `value`.
  explicit CPOSNumber(double value);

  double Get() const;

  // The readers above for a container that the caller holds throughout,
  // without a handle (and a reference) of their own.
  static double GetOf(QEVContainer object);
};

#endif  // QEV_HANDLES_CPOS_NUMBER_H_
