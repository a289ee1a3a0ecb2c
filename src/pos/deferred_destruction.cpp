#include "pos/deferred_destruction.h"

namespace NPOSObjectImpl {
namespace {

// The running destruction of one thread and the objects waiting for it.
struct DestructionQueue {
  bool running = false;
  DeferredObject* first = nullptr;
};

thread_local DestructionQueue t_queue;

bool IsDeferredKind(ObjectKind kind) {
  return kind == ObjectKind::kArray || kind == ObjectKind::kDict ||
         kind == ObjectKind::kRawPointer;
}

}  // namespace

void DeferredDestruction::Destroy(BaseObject* object) noexcept {
  if (object == nullptr) return;
  if (!IsDeferredKind(object->kind())) {
    BaseObject::Delete(object);
    return;
  }
  auto* deferred = static_cast<DeferredObject*>(object);
  // One look-up of the thread's queue for the whole drain.
  DestructionQueue& queue = t_queue;
  if (queue.running) {
    deferred->next_deferred_ = queue.first;
    queue.first = deferred;
    return;
  }
  queue.running = true;
  BaseObject::Delete(deferred);
  while (queue.first != nullptr) {
    DeferredObject* next = queue.first;
    queue.first = next->next_deferred_;
    BaseObject::Delete(next);
  }
  queue.running = false;
}

}  // namespace NPOSObjectImpl
