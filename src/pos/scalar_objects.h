// The five scalar kinds of property object. A scalar never changes after it
// is created, so Clone answers the object itself and every clone shares it.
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

class Number final : public BaseObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kNumber;
  static constexpr const char* kNotThisKind = "instance was not an POSNumber";

  explicit Number(double value) : BaseObject(kKind), value_(value) {}

  BaseObject* Clone() override { return this; }
  // IEEE comparison: a NaN equals nothing, 0 equals -0.
  bool IsEqual(const CPOSObject& other) const override;

  double value() const { return value_; }

 private:
  const double value_;
};

class String final : public BaseObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kString;
  static constexpr const char* kNotThisKind = "instance was not an POSString";

  // Holds an atom of `text` (not null).
  explicit String(const char* text);

  BaseObject* Clone() override { return this; }
  // Equal texts are one atom, so the text pointers decide.
  bool IsEqual(const CPOSObject& other) const override;

  const char* text() const { return text_.Text(); }

 private:
  const QEV_T_MT::CQEVStringAtom text_;
};

class UnicodeString final : public BaseObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kUnicodeString;
  static constexpr const char* kNotThisKind =
      "instance was not an POSUnicodeString";

  // Copies the units of `units` (not null) up to its first zero unit, and a
  // zero unit, into host memory.
  explicit UnicodeString(const uint16_t* units);
  ~UnicodeString() override;

  BaseObject* Clone() override { return this; }
  // Equal unit counts and units.
  bool IsEqual(const CPOSObject& other) const override;

  const uint16_t* units() const { return units_; }

 private:
  uint16_t* units_;
  int32_t unitCount_;  // the terminating zero unit included
};

class BinData final : public BaseObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kBinData;
  static constexpr const char* kNotThisKind = "instance was not an POSBinData";

  // Copies the `size` bytes at `bytes` into a new shared buffer of exactly
  // that size.
  BinData(const char* typeName, const void* bytes, uint32_t size);
  ~BinData() override;

  BaseObject* Clone() override { return this; }
  // Same type name, same size, same bytes.
  bool IsEqual(const CPOSObject& other) const override;

  const char* typeName() const { return typeName_.Text(); }
  const void* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  QEV_T_MT::CQEVStringAtom typeName_;
  QEVSharedBuff buffer_;
  void* data_;
  uint32_t size_;
};

class RawPointer final : public BaseObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kRawPointer;
  static constexpr const char* kNotThisKind =
      "instance was not an POSRawPointer";

  RawPointer(void* pointer, QEVReleaseProc release)
      : BaseObject(kKind), pointer_(pointer), release_(release) {}
  // Calls the release procedure once with the pointer, when it is armed.
  ~RawPointer() override;

  // Arms the release procedure. Until then the caller still owns the
  // pointer: an object that never reached a container releases nothing.
  void ArmRelease() { armed_ = true; }

  BaseObject* Clone() override { return this; }
  // Any two raw pointers are equal.
  bool IsEqual(const CPOSObject& other) const override;

  void* pointer() const { return pointer_; }
  QEVReleaseProc release() const { return release_; }

 private:
  void* const pointer_;
  const QEVReleaseProc release_;  // may be null
  bool armed_ = false;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_SCALAR_OBJECTS_H_
