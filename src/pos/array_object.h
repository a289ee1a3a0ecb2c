// Array: an ordered, growable list of property objects.
//
// `storage_.slots` has room for `storage_.capacity` element references (null
// while the capacity is 0); the first `storage_.count` are the elements, each
// holding one reference, or empty where SetAt skipped slots. The rest is raw
// memory: a slot's reference is made only as an element comes (Occupy) and
// ended when the count no longer covers it (Vacate). The storage is a block of
// its own from the host memory service; the capacity grows 4, 8, 16, ... (each
// growth a new block, the old one given back) and is never given back before
// destruction.
#ifndef QEV_POS_ARRAY_OBJECT_H_
#define QEV_POS_ARRAY_OBJECT_H_

#include <cstdint>
#include <new>
#include <utility>

#include "handles/cpos_object.h"
#include "handles/element_ref.h"
#include "pos/base_object.h"

namespace NPOSObjectImpl {

class Array final : public DeferredObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kArray;
  static constexpr const char* kNotThisKind = "instance was not an POSArray";
  // The capacity of the first storage; every growth after it doubles.
  static constexpr uint32_t kFirstCapacity = 4;

  Array() : DeferredObject(kKind) {}
  ~Array();

  // A new array holding clones of the elements; empty slots stay empty.
  // Raises "CPOSObject::Clone failed" when an element cannot be cloned.
  BaseObject* Clone();
  // Same count and, index by index, equal elements; two empty slots are
  // equal, an empty slot and an element are not.
  bool IsEqual(const CPOSObject& other) const;

  uint32_t count() const { return storage_.count; }
  const OwnArraySlots& storage() const { return storage_; }
  uint32_t capacity() const { return storage_.capacity; }

  // The element at `index`; empty when out of range or an empty slot.
  CPOSObject GetAt(uint32_t index) const;
  // The container of the element at `index`, which the array keeps holding;
  // null when out of range or an empty slot.
  QEVContainer ElementAt(uint32_t index) const {
    return index < storage_.count ? storage_.slots[index].Container() : nullptr;
  }
  // Puts `value` at `index`, growing the array (with empty slots between the
  // old end and `index`) when the index is not below the count.
  void SetAt(uint32_t index, CPOSObject&& value);
  // Puts `value` into a new slot at the end; only a full storage grows.
  void Append(CPOSObject&& value) {
    if (storage_.count == storage_.capacity)
      Reserve(uint64_t{storage_.count} + 1);
    Occupy(storage_.count, ElementRef(std::move(value)));
    ++storage_.count;
  }
  // Removes the element at `index` and closes the gap; nothing when out of
  // range.
  void Remove(uint32_t index);

 private:
  // Makes room for `wanted` slots: nothing when the capacity holds them,
  // else new storage of the first capacity, or of the old one doubled until
  // it holds them. Raises std::bad_alloc, leaving the array as it was, when
  // no memory is left or the storage size would not fit in 32 bits.
  void Reserve(uint64_t wanted);
  // Makes slot `index`, at or past the count and below the capacity, hold
  // `ref`; the caller then counts it.
  void Occupy(uint32_t index, ElementRef&& ref) noexcept {
    new (&storage_.slots[index]) ElementRef(std::move(ref));
  }
  // Ends the empty slot `index` that the count no longer covers.
  void Vacate(uint32_t index) noexcept;

  // The slots, in the record that the direct views read
  // (handles/route.h); null while the capacity is 0.
  OwnArraySlots storage_;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_ARRAY_OBJECT_H_
