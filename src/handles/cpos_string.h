// CPOSString: a handle on a byte-string object.
#ifndef QEV_HANDLES_CPOS_STRING_H_
#define QEV_HANDLES_CPOS_STRING_H_

#include "handles/cpos_object.h"

class CPOSString : public CPOSObject {
 public:
  // Narrows `object`: empty when it is not a byte string and `quiet` is set,
  // else raises "downcast from CPOSObject to CPOSString failed".
  explicit CPOSString(const CPOSObject& object, bool quiet = false);
  // The same, taking over the reference of `object`, which is left empty.
  explicit CPOSString(CPOSObject&& object, bool quiet = false);
  // Whether `object` holds a byte string: the kind test of the narrowing
  // constructors, without taking a reference.
  static bool IsKindOf(const CPOSObject& object);
  // A new byte-string object holding a copy of the zero-terminated `text`.
  explicit CPOSString(const char* text);

  // The interned text; valid while the object lives.
  const char* Get() const;

  // The readers above for a container that the caller holds throughout,
  // without a handle (and a reference) of their own.
  static const char* GetOf(QEVContainer object);
};

#endif  // QEV_HANDLES_CPOS_STRING_H_
