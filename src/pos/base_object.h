// The implementation objects inside every property-object container: the
// base of the kinds whose destruction is deferred. Objects live in host
// memory and are destroyed by the broker, through their container's destroy
// procedure, when the container's last reference goes.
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

// BaseObject, the base of the seven classes, and the readable parts of the
// numbers and strings (OwnNumber, OwnString) are declared in
// handles/route.h, beside the direct views that read them in place.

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
