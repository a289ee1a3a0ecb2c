// CPOSBinData: a handle on a binary-data object (a byte block with a type
// name).
#ifndef QEV_HANDLES_CPOS_BIN_DATA_H_
#define QEV_HANDLES_CPOS_BIN_DATA_H_

#include <cstdint>

#include "handles/cpos_object.h"

class CPOSBinData : public CPOSObject {
 public:
  // Narrows `object`: empty when it is not binary data and `quiet` is set,
  // else raises "downcast from CPOSObject to CPOSBinData failed".
  explicit CPOSBinData(const CPOSObject& object, bool quiet = false);
  // The same, taking over the reference of `object`, which is left empty.
  explicit CPOSBinData(CPOSObject&& object, bool quiet = false);
  // Whether `object` holds binary data: the kind test of the narrowing
  // constructors, without taking a reference.
  static bool IsKindOf(const CPOSObject& object);
  // A new object holding a copy of the `size` bytes at `bytes`.
  CPOSBinData(const char* typeName, const void* bytes, uint32_t size);

  // Both pointers stay valid while the object lives.
  const char* GetTypeName() const;
  const void* GetBinData() const;
  uint32_t GetSize() const;

  // The readers above for a container that the caller holds throughout,
  // without a handle (and a reference) of their own.
  static const char* TypeNameOf(QEVContainer object);
  static const void* BinDataOf(QEVContainer object);
  static uint32_t SizeOf(QEVContainer object);
};

#endif  // QEV_HANDLES_CPOS_BIN_DATA_H_
