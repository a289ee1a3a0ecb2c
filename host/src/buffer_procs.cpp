/*
 * Creates shared buffers, hands out their bytes and size, and frees them when the last reference
 * goes. A buffer is an arena record plus a separately allocated, zeroed block. The handle
 * procedures go through LiveBuffer, which counts dead handles, and then call the record-level
 * AddRefBuffer and ReleaseBuffer that buffer streams use as well.
 */
#include <cstdlib>
#include <new>

#include "procs.h"
#include "shared_buffers.h"
#include "state.h"

namespace qevhost {

// On a checked broker the handle must lie in the arena and its record must be marked live. A fast
// broker skips both tests here, so its callers must pass live handles.
BufferRecord* Broker::State::FindBuffer(const void* handle) const {
  if (!checked) return Trusted<BufferRecord>(handle);
  BufferRecord* buffer = buffer_arena.Find(handle);
  if (buffer == nullptr ||
      buffer->check.load(std::memory_order_acquire) != kLiveBuffer) {
    return nullptr;
  }
  return buffer;
}

BufferRecord* LiveBuffer(Broker::State* state, QEVSharedBuff handle) {
  BufferRecord* buffer = state->FindBuffer(handle);
  if (buffer == nullptr) state->DeadHandleUse();
  return buffer;
}

void AddRefBuffer(BufferRecord* buffer) {
  // Relaxed is enough: the caller already holds a reference, so the buffer cannot go away
  // meanwhile.
  buffer->refs.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseBuffer(Broker::State* state, BufferRecord* buffer) {
  // fetch_sub returns the count before the call, so 1 means this was the last reference. Its
  // acquire-release order makes the other holders' writes visible before the block is freed.
  if (buffer->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Marked dead first, and the slot given back last, as the arena may hand it out again at once.
  buffer->check.store(kDead, std::memory_order_release);
  std::free(buffer->bytes);
  buffer->bytes = nullptr;
  state->Count(state->live.shared_buffers, -1);
  state->buffer_arena.Free(buffer);
}

namespace procs {

QEVSharedBuff QEV_CALL NewBuffer(uint32_t size, intptr_t, intptr_t, intptr_t) {
  Broker::State* state = CurrentState();
  if (state == nullptr || state->Fails(Facility::kBuffer)) return nullptr;
  BufferRecord* buffer = nullptr;
  try {
    buffer = state->buffer_arena.Allocate();
  } catch (const std::bad_alloc&) {
  }
  if (buffer == nullptr) return nullptr;
  // A buffer of size 0 is granted: it has a unique, non-null address.
  buffer->bytes = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
  if (buffer->bytes == nullptr) {
    state->buffer_arena.Free(buffer);
    return nullptr;
  }
  buffer->size = size;
  buffer->refs.store(1, std::memory_order_relaxed);
  // Written last: FindBuffer's acquire load of this mark then also sees the size and the bytes.
  buffer->check.store(kLiveBuffer, std::memory_order_release);
  state->Count(state->live.shared_buffers, 1);
  return reinterpret_cast<QEVSharedBuff>(buffer);
}

int32_t QEV_CALL DeleteUnownedBuffer(QEVSharedBuff handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return 0;
  BufferRecord* buffer = LiveBuffer(state, handle);
  if (buffer == nullptr) return 0;
  int32_t expected = 1;
  // Succeeds only at a count of exactly 1 and leaves it at 1, so that ReleaseBuffer takes the
  // usual path down to 0. With 2 references nothing changes and the answer is 0.
  if (!buffer->refs.compare_exchange_strong(expected, 1)) return 0;
  ReleaseBuffer(state, buffer);
  return 1;
}

void QEV_CALL AddRefBuffer(QEVSharedBuff handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return;
  if (BufferRecord* buffer = LiveBuffer(state, handle)) {
    qevhost::AddRefBuffer(buffer);
  }
}

void QEV_CALL ReleaseBuffer(QEVSharedBuff handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return;
  if (BufferRecord* buffer = LiveBuffer(state, handle)) {
    qevhost::ReleaseBuffer(state, buffer);
  }
}

void* QEV_CALL GetBuffer(QEVSharedBuff handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return nullptr;
  BufferRecord* buffer = LiveBuffer(state, handle);
  return buffer != nullptr ? buffer->bytes : nullptr;
}

uint32_t QEV_CALL GetBufferSize(QEVSharedBuff handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr || handle == nullptr) return 0;
  BufferRecord* buffer = LiveBuffer(state, handle);
  // A dead handle and an empty buffer both give 0.
  return buffer != nullptr ? buffer->size : 0;
}

}  // namespace procs
}  // namespace qevhost
