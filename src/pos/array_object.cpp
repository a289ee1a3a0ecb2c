#include "pos/array_object.h"

#include <cassert>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "handles/cpos_array.h"
#include "handles/nesting_guard.h"
#include "pos/deferred_destruction.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace NPOSObjectImpl {
namespace {

using QEV_T_MT::HostMemory;

// Destroys the first `count` references of `storage` (giving back what they
// hold), in index order.
void ReleaseSlots(ElementRef* storage, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) storage[i].~ElementRef();
}

}  // namespace

Array::~Array() {
  if (slots_ != nullptr) {
    ReleaseSlots(slots_, count_);
    HostMemory().Free(slots_);
  }
}

void Array::Vacate(uint32_t index) noexcept {
  assert(index < capacity_ && slots_[index].IsEmpty());
  slots_[index].~ElementRef();
}

BaseObject* Array::Clone() {
  NestingGuard level;
  std::unique_ptr<Array, DeferredDelete> clone(new Array);
  clone->Reserve(count_);
  for (uint32_t i = 0; i < count_; ++i) {
    clone->Occupy(i, slots_[i].IsEmpty() ? ElementRef()
                                         : ElementRef(CPOSObject::CloneOf(
                                               slots_[i].Container())));
    clone->count_ = i + 1;
  }
  return clone.release();
}

bool Array::IsEqual(const CPOSObject& other) const {
  NestingGuard level;
  const CPOSArray array(other, kQuiet);
  if (array.IsEmpty() || array.Count() != count_) return false;
  for (uint32_t i = 0; i < count_; ++i) {
    // Held by their array: the comparison takes its own reference.
    const QEVContainer theirs = array.PeekAt(i);
    const QEVContainer mine = slots_[i].Container();
    if (mine == nullptr || theirs == nullptr) {
      if ((mine == nullptr) != (theirs == nullptr)) return false;
      continue;
    }
    if (!CPOSObject::IsEqual(mine, theirs)) return false;
  }
  return true;
}

CPOSObject Array::GetAt(uint32_t index) const {
  if (index >= count_) return CPOSObject();
  return slots_[index].Handle();
}

void Array::SetAt(uint32_t index, CPOSObject&& value) {
  Reserve(uint64_t{index} + 1);
  if (index < count_) {
    slots_[index] = ElementRef(std::move(value));
    return;
  }
  for (; count_ < index; ++count_) Occupy(count_, ElementRef());
  Occupy(index, ElementRef(std::move(value)));
  count_ = index + 1;
}

void Array::Remove(uint32_t index) {
  if (index >= count_) return;
  // Released last, once the array is consistent again: its destruction may
  // run a client's release procedure.
  const ElementRef removed = std::move(slots_[index]);
  for (uint32_t i = index + 1; i < count_; ++i) {
    slots_[i - 1] = std::move(slots_[i]);
  }
  Vacate(count_ - 1);
  --count_;
}

void Array::Reserve(uint64_t wanted) {
  if (wanted <= capacity_) return;
  uint64_t capacity = capacity_ == 0 ? kFirstCapacity : uint64_t{capacity_} * 2;
  while (capacity < wanted) capacity *= 2;
  const uint64_t bytes = capacity * sizeof(ElementRef);
  constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
  if (capacity > kMax32 || bytes > kMax32) throw std::bad_alloc();
  auto* storage = static_cast<ElementRef*>(QEV_T_MT::CheckAllocated(
      HostMemory().Alloc(static_cast<uint32_t>(bytes))));
  // The references move with the containers: no broker call. The slots past
  // the count stay untouched memory, so that the pages of a large block are
  // not written before the elements come.
  for (uint32_t i = 0; i < count_; ++i) {
    new (&storage[i]) ElementRef(std::move(slots_[i]));
  }
  if (slots_ != nullptr) {
    ReleaseSlots(slots_, count_);
    HostMemory().Free(slots_);
  }
  slots_ = storage;
  capacity_ = static_cast<uint32_t>(capacity);
}

}  // namespace NPOSObjectImpl
