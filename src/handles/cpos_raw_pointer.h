// CPOSRawPointer: a handle on a raw-pointer object. CPOSQEVObjRef is the same
// handle used for object references, which are raw-pointer objects.
#ifndef QEV_HANDLES_CPOS_RAW_POINTER_H_
#define QEV_HANDLES_CPOS_RAW_POINTER_H_

#include "handles/cpos_object.h"

class CPOSRawPointer : public CPOSObject {
 public:
  // Narrows `object`: empty when it is not a raw pointer and `quiet` is set,
  // else raises "downcast from CPOSObject to CPOSRawPointer failed".
  explicit CPOSRawPointer(const CPOSObject& object, bool quiet = false);
  // The same, taking over the reference of `object`, which is left empty.
  explicit CPOSRawPointer(CPOSObject&& object, bool quiet = false);
  // Whether `object` holds a raw pointer: the kind test of the narrowing
  // constructors, without taking a reference.
  static bool IsKindOf(const CPOSObject& object);

  void* GetRawPointer() const;

 protected:
  // Narrows as above with the failure `message` of the derived class.
  CPOSRawPointer(CPOSObject&& object, bool quiet, const char* message);
};

class CPOSQEVObjRef : public CPOSRawPointer {
 public:
  // Narrows `object`: empty when it is not a raw pointer and `quiet` is set,
  // else raises "downcast from CPOSObject to CPOSQEVObjRef failed".
  explicit CPOSQEVObjRef(const CPOSObject& object, bool quiet = false);
  // The same, taking over the reference of `object`, which is left empty.
  explicit CPOSQEVObjRef(CPOSObject&& object, bool quiet = false);
};

#endif  // QEV_HANDLES_CPOS_RAW_POINTER_H_
