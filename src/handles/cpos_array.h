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
  // Whether IsKindOf asks this module's own kind test now, which answers
  // from the object alone and runs nothing else (see CPOSNumber).
  static bool KindTestIsOwn();
  // Whether Count and GetAt call this module's own procedures now, which
  // read the array and run nothing else.
  static bool ElementReadsAreOwn();
  // A new empty array.
  CPOSArray();

  uint32_t Count() const;
  // Appends `element`; the array takes its own reference.
  void Append(const CPOSObject& element) const;
  // The same; when the class table holds the module's own Append, the array
  // keeps the reference of `element`, which is left empty. Otherwise
  // `element` is left as it was.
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
