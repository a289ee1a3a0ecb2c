// Host memory blocks: malloc'd with a header in front that carries the
// block's size and a check value. Free and Realloc refuse a block whose
// header does not say "alive" and count the use as a dead handle; a block
// whose memory has already gone back to the system cannot be checked safely,
// and is left to the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "procs.h"
#include "state.h"

namespace qevhost {

namespace {

struct alignas(alignof(std::max_align_t)) BlockHeader {
  uint32_t check;
  uint32_t size;
};

BlockHeader* HeaderOf(void* block) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) -
                                        sizeof(BlockHeader));
}

void* BlockOf(BlockHeader* header) {
  return reinterpret_cast<char*>(header) + sizeof(BlockHeader);
}

// Whether a block of `size` bytes and its header can be asked of malloc: on
// 32-bit builds the sum can pass SIZE_MAX.
bool Representable(uint32_t size) {
  if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
    return true;
  } else {
    return size <= SIZE_MAX - sizeof(BlockHeader);
  }
}

// The live header of `block`, or null (counted) for a dead block; a fast
// broker trusts the block.
BlockHeader* LiveHeader(Broker::State* state, void* block) {
  BlockHeader* header = HeaderOf(block);
  if (state->checked && header->check != kLiveBlock) {
    state->DeadHandleUse();
    return nullptr;
  }
  return header;
}

}  // namespace

namespace procs {

void* QEV_CALL Alloc(uint32_t size) {
  Broker::State* state = CurrentState();
  if (state == nullptr || state->Fails(Facility::kMemory)) return nullptr;
  if (!Representable(size)) return nullptr;
  auto* header =
      static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->check = kLiveBlock;
  header->size = size;
  state->Count(state->live.memory_blocks, 1);
  state->Count(state->live.memory_bytes, size);
  return BlockOf(header);
}

void* QEV_CALL Realloc(void* block, uint32_t size) {
  if (block == nullptr) return Alloc(size);
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  BlockHeader* header = LiveHeader(state, block);
  if (header == nullptr || state->Fails(Facility::kMemory)) return nullptr;
  if (!Representable(size)) return nullptr;
  const uint32_t old_size = header->size;
  header->check = kDead;
  auto* moved = static_cast<BlockHeader*>(
      std::realloc(header, sizeof(BlockHeader) + size));
  if (moved == nullptr) {
    header->check = kLiveBlock;
    return nullptr;
  }
  moved->check = kLiveBlock;
  moved->size = size;
  state->Count(state->live.memory_bytes, int64_t{size} - old_size);
  return BlockOf(moved);
}

void QEV_CALL Free(void* block) {
  Broker::State* state = CurrentState();
  if (state == nullptr || block == nullptr) return;
  BlockHeader* header = LiveHeader(state, block);
  if (header == nullptr) return;
  header->check = kDead;
  state->Count(state->live.memory_blocks, -1);
  state->Count(state->live.memory_bytes, -int64_t{header->size});
  std::free(header);
}

uint32_t QEV_CALL GetBlockSize(void* block) {
  Broker::State* state = CurrentState();
  if (state == nullptr || block == nullptr) return 0;
  BlockHeader* header = LiveHeader(state, block);
  return header != nullptr ? header->size : 0;
}

}  // namespace procs
}  // namespace qevhost
