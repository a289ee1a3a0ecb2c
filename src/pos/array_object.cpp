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
  if (storage_.slots != nullptr) {
    ReleaseSlots(storage_.slots, storage_.count);
    HostMemory().Free(storage_.slots);
  }
}

void Array::Vacate(uint32_t index) noexcept {
  assert(index < storage_.capacity && storage_.slots[index].IsEmpty());
  storage_.slots[index].~ElementRef();
}

BaseObject* Array::Clone() {
  NestingGuard level;
  std::unique_ptr<Array, DeferredDelete> clone(new Array);
  clone->Reserve(storage_.count);
  for (uint32_t i = 0; i < storage_.count; ++i) {
    clone->Occupy(
        i,
        storage_.slots[i].IsEmpty()
            ? ElementRef()
            : ElementRef(CPOSObject::CloneOf(storage_.slots[i].Container())));
    clone->storage_.count = i + 1;
  }
  return clone.release();
}

bool Array::IsEqual(const CPOSObject& other) const {
  NestingGuard level;
  const CPOSArray array(other, kQuiet);
  if (array.IsEmpty() || array.Count() != storage_.count) return false;
  for (uint32_t i = 0; i < storage_.count; ++i) {
    // Held by their array: the comparison takes its own reference.
    const QEVContainer theirs = array.PeekAt(i);
    const QEVContainer mine = storage_.slots[i].Container();
    if (mine == nullptr || theirs == nullptr) {
      if ((mine == nullptr) != (theirs == nullptr)) return false;
      continue;
    }
    if (!CPOSObject::IsEqual(mine, theirs)) return false;
  }
  return true;
}

CPOSObject Array::GetAt(uint32_t index) const {
  if (index >= storage_.count) return CPOSObject();
  return storage_.slots[index].Handle();
}

void Array::SetAt(uint32_t index, CPOSObject&& value) {
  Reserve(uint64_t{index} + 1);
  if (index < storage_.count) {
    storage_.slots[index] = ElementRef(std::move(value));
    return;
  }
  for (; storage_.count < index; ++storage_.count)
    Occupy(storage_.count, ElementRef());
  Occupy(index, ElementRef(std::move(value)));
  storage_.count = index + 1;
}

void Array::Remove(uint32_t index) {
  if (index >= storage_.count) return;
  // Released last, once the array is consistent again: its destruction may
  // run a client's release procedure.
  const ElementRef removed = std::move(storage_.slots[index]);
  for (uint32_t i = index + 1; i < storage_.count; ++i) {
    storage_.slots[i - 1] = std::move(storage_.slots[i]);
  }
  Vacate(storage_.count - 1);
  --storage_.count;
}

void Array::Reserve(uint64_t wanted) {
  if (wanted <= storage_.capacity) return;
  uint64_t capacity =
      storage_.capacity == 0 ? kFirstCapacity : uint64_t{storage_.capacity} * 2;
  while (capacity < wanted) capacity *= 2;
  const uint64_t bytes = capacity * sizeof(ElementRef);
  constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
  if (capacity > kMax32 || bytes > kMax32) throw std::bad_alloc();
  auto* storage = static_cast<ElementRef*>(QEV_T_MT::CheckAllocated(
      HostMemory().Alloc(static_cast<uint32_t>(bytes))));
  // The references move with the containers: no broker call. The slots past
  // the count stay untouched memory, so that the pages of a large block are
  // not written before the elements come.
  for (uint32_t i = 0; i < storage_.count; ++i) {
    new (&storage[i]) ElementRef(std::move(storage_.slots[i]));
  }
  if (storage_.slots != nullptr) {
    ReleaseSlots(storage_.slots, storage_.count);
    HostMemory().Free(storage_.slots);
  }
  storage_.slots = storage;
  storage_.capacity = static_cast<uint32_t>(capacity);
}

}  // namespace NPOSObjectImpl
