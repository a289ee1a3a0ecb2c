// ElementRef: how arrays and dictionaries hold their elements. One counted
// reference to a property object's container and nothing else: the
// container's method table is found (per signature, cached) when a clone or
// a comparison needs it, so that a slot is one pointer.
#ifndef QEV_HANDLES_ELEMENT_REF_H_
#define QEV_HANDLES_ELEMENT_REF_H_

#include <utility>

#include "handles/cpos_object.h"
#include "qev/types.h"
#include "runtime/host_interfaces.h"

namespace NPOSObjectImpl {

// Empty (a null container) or holding exactly one reference. Moves carry the
// reference; an empty holder makes no broker call.
class ElementRef {
 public:
  ElementRef() noexcept = default;
  // Takes over the reference of `handle`, which is left empty.
  explicit ElementRef(CPOSObject&& handle) noexcept
      : container_(handle.TakeReference()) {}
  ElementRef(ElementRef&& other) noexcept
      : container_(std::exchange(other.container_, nullptr)) {}
  // The old container is released last, once this holder is consistent: its
  // destruction may run code that looks at the holder's owner.
  ElementRef& operator=(ElementRef&& other) noexcept {
    if (this != &other) {
      QEVContainer old = std::exchange(container_, other.container_);
      other.container_ = nullptr;
      if (old != nullptr) QEV_T_MT::HostContainer().Release(old);
    }
    return *this;
  }
  ElementRef(const ElementRef&) = delete;
  ElementRef& operator=(const ElementRef&) = delete;
  ~ElementRef() {
    if (container_ != nullptr) QEV_T_MT::HostContainer().Release(container_);
  }

  QEVContainer Container() const noexcept { return container_; }
  bool IsEmpty() const noexcept { return container_ == nullptr; }

  // A handle of its own on the element (a new reference and the method
  // table); empty for an empty holder.
  CPOSObject Handle() const {
    return container_ != nullptr ? CPOSObject(container_) : CPOSObject();
  }

 private:
  QEVContainer container_ = nullptr;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_ELEMENT_REF_H_
