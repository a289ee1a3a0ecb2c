// BaseObject: the implementation object inside every property-object
// container. Objects live in host memory and are destroyed by the broker,
// through their container's destroy procedure, when the container's last
// reference goes.
//
// The seven classes carry no virtual table: each object starts with its kind
// tag, and Clone, IsEqual and deletion dispatch on it to the class the
// object was made as (no class derives from another kind's class). A number
// is thus its tag and its double.
#ifndef QEV_POS_BASE_OBJECT_H_
#define QEV_POS_BASE_OBJECT_H_

#include <cstdint>

#include "handles/cpos_object.h"
#include "handles/route.h"

namespace NPOSObjectImpl {

// The seven kinds (ObjectKind, handles/route.h): each implementation class
// names its own as kKind.

// The kind of the class the object was made as, kind(), is the exact kind
// test of the typed lookups (OwnObject keeps it, for the direct views).
class BaseObject : public OwnObject {
 public:
  // An object holding the same value: the object itself for the immutable
  // scalars; a new object, owned by the caller, for arrays and dictionaries.
  BaseObject* Clone();
  // True when `other` is of the same kind and holds an equal value; false
  // for an empty handle.
  bool IsEqual(const CPOSObject& other) const;

  // Deletes `object` (not null) as the class it was made as, at once (see
  // DeferredDestruction for the way the broker's destroy procedure takes).
  static void Delete(BaseObject* object) noexcept;

 protected:
  explicit BaseObject(ObjectKind kind) : OwnObject(kind) {}
  // Not virtual: objects are deleted through Delete.
  ~BaseObject() = default;
};

// The base of the kinds whose destruction releases other property objects
// or calls a client's procedure: arrays, dictionaries and raw pointers.
// While a destruction runs on a thread such objects wait for it in a queue,
// linked through the field below (see deferred_destruction.h); the scalars
// of the other kinds release only host resources and are deleted at once.
class DeferredObject : public BaseObject {
 protected:
  using BaseObject::BaseObject;
  ~DeferredObject() = default;

 private:
  friend class DeferredDestruction;
  DeferredObject* next_deferred_ = nullptr;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_BASE_OBJECT_H_
