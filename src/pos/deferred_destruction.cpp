#include "pos/deferred_destruction.h"

namespace NPOSObjectImpl {
namespace {

thread_local bool t_destroying = false;
thread_local BaseObject* t_queue = nullptr;

}  // namespace

void DeferredDestruction::Destroy(BaseObject* object) noexcept {
  if (object == nullptr) return;
  if (t_destroying) {
    object->nextDeferred_ = t_queue;
    t_queue = object;
    return;
  }
  t_destroying = true;
  delete object;
  while (t_queue != nullptr) {
    BaseObject* next = t_queue;
    t_queue = next->nextDeferred_;
    delete next;
  }
  t_destroying = false;
}

}  // namespace NPOSObjectImpl
