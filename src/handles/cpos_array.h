// CPOSArray: a handle on an array object, an ordered list of property
// objects.
#ifndef QEV_HANDLES_CPOS_ARRAY_H_
#define QEV_HANDLES_CPOS_ARRAY_H_

#include <cstdint>

#include "handles/cpos_object.h"

class CPOSArray : public CPOSObject {
 public:
  // Narrows `object`: empty when it is not an array and `quiet` is set,
  // else raises "downcast from CPOSObject to CPOSArray failed".
  explicit CPOSArray(const CPOSObject& object, bool quiet = false);
  // The same, taking over the reference of `object`, which is left empty.
  explicit CPOSArray(CPOSObject&& object, bool quiet = false);
  // Whether `object` holds an array: the kind test of the narrowing
  // constructors, without taking a reference.
  static bool IsKindOf(const CPOSObject& object);
  // A new empty array.
  CPOSArray();

  uint32_t Count() const;
  // Appends `element`; the array takes its own reference.
  void Append(const CPOSObject& element) const;
  // The same; while the route's Append is the module's own, its work is
  // done here: the array keeps the reference of `element`, which is left
  // empty, and a failure is reported as the procedure reports it. Otherwise
  // the table's Append is called and `element` is left as it was.
  void Append(CPOSObject&& element) const;
  // The element at `index`. For an index out of range or an empty slot: an
  // empty handle if `quiet`, else "CPOSArray::GetAt subscript failed".
  CPOSObject GetAt(uint32_t index, bool quiet = false) const;
  // The container GetAt answers, without a handle (and a reference) of its
  // own: null for an index out of range or an empty slot. Valid while the
  // array holds it.
  QEVContainer PeekAt(uint32_t index) const;
};

#endif  // QEV_HANDLES_CPOS_ARRAY_H_
