#include "pos/deferred_destruction.h"

namespace NPOSObjectImpl {
namespace {

// The running destruction of one thread and the objects waiting for it.
struct DestructionQueue {
  bool running = false;
  BaseObject* first = nullptr;
};

thread_local DestructionQueue t_queue;

}  // namespace

void DeferredDestruction::Destroy(BaseObject* object) noexcept {
  if (object == nullptr) return;
  // One look-up of the thread's queue for the whole drain.
  DestructionQueue& queue = t_queue;
  if (queue.running) {
    object->tag_.nextDeferred = queue.first;
    queue.first = object;
    return;
  }
  queue.running = true;
  delete object;
  while (queue.first != nullptr) {
    BaseObject* next = queue.first;
    queue.first = next->tag_.nextDeferred;
    delete next;
  }
  queue.running = false;
}

}  // namespace NPOSObjectImpl
