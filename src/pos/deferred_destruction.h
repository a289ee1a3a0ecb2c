// DeferredDestruction: deletes property objects without recursion. Deleting
// an array or dictionary releases its elements, and releasing the last
// reference of an element makes the broker destroy it from within the
// running destruction; such nested requests for arrays, dictionaries and
// raw pointers (the DeferredObject kinds) are queued and deleted one after
// another by the outermost request, so that the stack depth stays constant
// however deeply objects are nested, and raw pointers' release procedures
// run in the order of the queue. The other scalars release only host
// resources and are deleted at once. Per thread; the queue needs no memory.
#ifndef QEV_POS_DEFERRED_DESTRUCTION_H_
#define QEV_POS_DEFERRED_DESTRUCTION_H_

#include "pos/base_object.h"

namespace NPOSObjectImpl {

class DeferredDestruction {
 public:
  // Deletes `object` (null: nothing), or queues it when it is of a deferred
  // kind and a destruction is already running on this thread.
  static void Destroy(BaseObject* object) noexcept;
};

// The deleter of a std::unique_ptr that owns a half-built object.
struct DeferredDelete {
  void operator()(BaseObject* object) const noexcept {
    DeferredDestruction::Destroy(object);
  }
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_DEFERRED_DESTRUCTION_H_
