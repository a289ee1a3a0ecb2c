// Host memory blocks. On a checked broker every block is malloc'd with a
// header in front that carries the block's size and a check value; Free and
// Realloc refuse a block whose header does not say "alive" and count the use
// as a dead handle (a block whose memory has already gone back to the system
// cannot be checked safely, and is left to the sanitizers). A fast broker
// takes blocks of up to MemoryPool::kLargest bytes from its pools, without a
// header, and larger ones from malloc with the header, unchecked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "memory_pool.h"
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

// A block with a header, from malloc: every block of a checked broker, and
// on a fast one the blocks that its pools do not serve. These are counted
// as they come and go in both modes.
void* AllocWithHeader(Broker::State* state, uint32_t size) {
  if (!Representable(size)) return nullptr;
  auto* header =
      static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->check = kLiveBlock;
  header->size = size;
  state->live.memory_blocks.fetch_add(1, std::memory_order_relaxed);
  state->live.memory_bytes.fetch_add(size, std::memory_order_relaxed);
  return BlockOf(header);
}

void* AllocBlock(Broker::State* state, uint32_t size) {
  if (state->memory_pool != nullptr && size <= MemoryPool::kLargest) {
    if (void* block = state->memory_pool->Alloc(size)) return block;
  }
  return AllocWithHeader(state, size);
}

// The size of a pool block, or -1 for a block with a header.
int64_t PoolSize(Broker::State* state, void* block) {
  return state->memory_pool != nullptr ? state->memory_pool->SizeOf(block)
                                       : -1;
}

}  // namespace

namespace procs {

void* QEV_CALL Alloc(uint32_t size) {
  Broker::State* state = CurrentState();
  if (state == nullptr || state->Fails(Facility::kMemory)) return nullptr;
  return AllocBlock(state, size);
}

void* QEV_CALL Realloc(void* block, uint32_t size) {
  if (block == nullptr) return Alloc(size);
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  const int64_t pooled = PoolSize(state, block);
  if (pooled >= 0) {
    if (pooled == size) return block;
    void* moved = AllocBlock(state, size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, std::min<size_t>(pooled, size));
    state->memory_pool->Free(block, static_cast<uint32_t>(pooled));
    return moved;
  }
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
  state->live.memory_bytes.fetch_add(int64_t{size} - old_size,
                                     std::memory_order_relaxed);
  return BlockOf(moved);
}

void QEV_CALL Free(void* block) {
  Broker::State* state = CurrentState();
  if (state == nullptr || block == nullptr) return;
  const int64_t pooled = PoolSize(state, block);
  if (pooled >= 0) {
    state->memory_pool->Free(block, static_cast<uint32_t>(pooled));
    return;
  }
  BlockHeader* header = LiveHeader(state, block);
  if (header == nullptr) return;
  header->check = kDead;
  state->live.memory_blocks.fetch_sub(1, std::memory_order_relaxed);
  state->live.memory_bytes.fetch_sub(header->size, std::memory_order_relaxed);
  std::free(header);
}

uint32_t QEV_CALL GetBlockSize(void* block) {
  Broker::State* state = CurrentState();
  if (state == nullptr || block == nullptr) return 0;
  const int64_t pooled = PoolSize(state, block);
  if (pooled >= 0) return static_cast<uint32_t>(pooled);
  BlockHeader* header = LiveHeader(state, block);
  return header != nullptr ? header->size : 0;
}

}  // namespace procs
}  // namespace qevhost
