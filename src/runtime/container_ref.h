// CQEVContainerRef: a holder of one counted reference to a broker container.
#ifndef QEV_RUNTIME_CONTAINER_REF_H_
#define QEV_RUNTIME_CONTAINER_REF_H_

#include "qev/types.h"

namespace QEV_T_MT {

// Empty, or holding exactly one reference. The stream handles and the
// directory utilities hold their containers in one.
class CQEVContainerRef {
 public:
  CQEVContainerRef() noexcept : container_(nullptr) {}
  // Attach(container).
  explicit CQEVContainerRef(QEVContainer container);
  // Takes a reference of its own with AddRef (also when other is empty);
  // raises "invalid container" when the broker refuses it, but only when
  // other was not empty.
  CQEVContainerRef(const CQEVContainerRef& other);
  // Takes over other's reference, leaving other empty.
  CQEVContainerRef(CQEVContainerRef&& other) noexcept;
  CQEVContainerRef& operator=(const CQEVContainerRef& other);
  CQEVContainerRef& operator=(CQEVContainerRef&& other) noexcept;
  // Calls Release, also when empty.
  ~CQEVContainerRef();

  // Takes a reference to container with AddRef and drops the one held
  // before. A refused AddRef (null included) leaves the holder empty and
  // raises "invalid container".
  void Attach(QEVContainer container);
  // Drops the reference held and leaves the holder empty.
  void Reset() noexcept;
  // Gives the reference up with DecrementWithoutDelete, so that the container
  // can be handed out with no reference, and leaves the holder empty.
  QEVContainer Detach() noexcept;

  QEVContainer Get() const noexcept { return container_; }
  bool IsEmpty() const noexcept { return container_ == nullptr; }

 private:
  QEVContainer container_;
};

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_CONTAINER_REF_H_
