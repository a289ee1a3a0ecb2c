#include "pos/base_object.h"

#include "pos/array_object.h"
#include "pos/dict_object.h"
#include "pos/scalar_objects.h"

namespace NPOSObjectImpl {

BaseObject* BaseObject::Clone() {
  switch (kind()) {
    case ObjectKind::kArray:
      return static_cast<Array*>(this)->Clone();
    case ObjectKind::kDict:
      return static_cast<Dict*>(this)->Clone();
    default:
      // The scalars never change: every clone shares the object.
      return this;
  }
}

bool BaseObject::IsEqual(const CPOSObject& other) const {
  switch (kind()) {
    case ObjectKind::kNumber:
      return static_cast<const Number*>(this)->IsEqual(other);
    case ObjectKind::kString:
      return static_cast<const String*>(this)->IsEqual(other);
    case ObjectKind::kUnicodeString:
      return static_cast<const UnicodeString*>(this)->IsEqual(other);
    case ObjectKind::kBinData:
      return static_cast<const BinData*>(this)->IsEqual(other);
    case ObjectKind::kRawPointer:
      return static_cast<const RawPointer*>(this)->IsEqual(other);
    case ObjectKind::kArray:
      return static_cast<const Array*>(this)->IsEqual(other);
    case ObjectKind::kDict:
      return static_cast<const Dict*>(this)->IsEqual(other);
  }
  return false;
}

void BaseObject::Delete(BaseObject* object) noexcept {
  switch (object->kind()) {
    case ObjectKind::kNumber:
      delete static_cast<Number*>(object);
      return;
    case ObjectKind::kString:
      delete static_cast<String*>(object);
      return;
    case ObjectKind::kUnicodeString:
      delete static_cast<UnicodeString*>(object);
      return;
    case ObjectKind::kBinData:
      delete static_cast<BinData*>(object);
      return;
    case ObjectKind::kRawPointer:
      delete static_cast<RawPointer*>(object);
      return;
    case ObjectKind::kArray:
      delete static_cast<Array*>(object);
      return;
    case ObjectKind::kDict:
      delete static_cast<Dict*>(object);
      return;
  }
}

}  // namespace NPOSObjectImpl
