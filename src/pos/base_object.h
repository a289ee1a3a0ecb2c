// BaseObject: the implementation object inside every property-object
// container. Objects live in host memory and are destroyed by the broker,
// through their container's destroy procedure, when the container's last
// reference goes.
#ifndef QEV_POS_BASE_OBJECT_H_
#define QEV_POS_BASE_OBJECT_H_

#include "pos/cpos_object.h"
#include "runtime/client_base.h"

namespace NPOSObjectImpl {

class BaseObject : public QEV_T_MT::CQEVClientBase {
 public:
  BaseObject() = default;
  BaseObject(const BaseObject&) = delete;
  BaseObject& operator=(const BaseObject&) = delete;
  virtual ~BaseObject() = default;

  // An object holding the same value: the object itself for the immutable
  // scalars; a new object, owned by the caller, for arrays and dictionaries.
  virtual BaseObject* Clone() = 0;
  // True when `other` is of the same kind and holds an equal value; false
  // for an empty handle.
  virtual bool IsEqual(const CPOSObject& other) const = 0;

 private:
  friend class DeferredDestruction;
  // Links the objects whose destruction waits for the running one.
  BaseObject* nextDeferred_ = nullptr;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_BASE_OBJECT_H_
