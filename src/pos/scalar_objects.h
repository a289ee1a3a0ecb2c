// The five scalar kinds of property object. A scalar never changes after it
// is created, so cloning answers the object itself and every clone shares it.
// Each constructor either completes or gives back what it took and raises
// std::bad_alloc ("bad allocation").
#ifndef QEV_POS_SCALAR_OBJECTS_H_
#define QEV_POS_SCALAR_OBJECTS_H_

#include <cstdint>

#include "pos/base_object.h"
#include "qev/types.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {

// Raised by the creating procedures for a null text or byte pointer.
extern const char kNullArgument[];

// Its value is OwnNumber's (handles/route.h).
class Number final : public OwnNumber {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kNumber;
  static constexpr const char* kNotThisKind = "instance was not an POSNumber";

  explicit Number(double value) : OwnNumber(value) {}

  // IEEE comparison: a NaN equals nothing, 0 equals -0.
  bool IsEqual(const CPOSObject& other) const;
};

// Its text is OwnString's (handles/route.h).
class String final : public OwnString {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kString;
  static constexpr const char* kNotThisKind = "instance was not an POSString";

  // Holds an atom of `text` (not null).
  explicit String(const char* text);

  // Equal texts are one atom, so the text pointers decide.
  bool IsEqual(const CPOSObject& other) const;
};

class UnicodeString final : public BaseObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kUnicodeString;
  static constexpr const char* kNotThisKind =
      "instance was not an POSUnicodeString";

  // A new object holding a copy of the units of `units` (not null) up to
  // its first zero unit, and a zero unit, in a block of its own from the
  // host memory service ((n + 1) x 2 bytes for n units). Raises
  // kNullArgument for null, std::bad_alloc when a block cannot be had or
  // the unit count would not fit the signed 32-bit count.
  static UnicodeString* Make(const uint16_t* units);
  // Gives the unit block back.
  ~UnicodeString();

  // Equal unit counts and units.
  bool IsEqual(const CPOSObject& other) const;

  // The units, the terminating zero unit included.
  const uint16_t* units() const { return units_; }

 private:
  // Copies `count` units of `units` and a zero unit into a new block.
  UnicodeString(const uint16_t* units, uint32_t count);

  int32_t unitCount_;  // the terminating zero unit included; next to the tag
  uint16_t* units_;
};

class BinData final : public BaseObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kBinData;
  static constexpr const char* kNotThisKind = "instance was not an POSBinData";

  // Copies the `size` bytes at `bytes` into a new shared buffer of exactly
  // that size.
  BinData(const char* typeName, const void* bytes, uint32_t size);
  ~BinData();

  // Same type name, same size, same bytes.
  bool IsEqual(const CPOSObject& other) const;

  const char* typeName() const { return type_name_.Text(); }
  const void* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  uint32_t size_;  // first, next to the kind tag
  QEV_T_MT::CQEVStringAtom type_name_;
  QEVSharedBuff buffer_;
  void* data_;
};

class RawPointer final : public DeferredObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kRawPointer;
  static constexpr const char* kNotThisKind =
      "instance was not an POSRawPointer";

  RawPointer(void* pointer, QEVReleaseProc release)
      : DeferredObject(kKind), pointer_(pointer), release_(release) {}
  // Calls the release procedure once with the pointer, when it is armed.
  ~RawPointer();

  // Arms the release procedure. Until then the caller still owns the
  // pointer: an object that never reached a container releases nothing.
  void ArmRelease() { armed_ = true; }

  // Any two raw pointers are equal.
  bool IsEqual(const CPOSObject& other) const;

  void* pointer() const { return pointer_; }
  QEVReleaseProc release() const { return release_; }

 private:
  void* const pointer_;
  const QEVReleaseProc release_;  // may be null
  bool armed_ = false;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_SCALAR_OBJECTS_H_
