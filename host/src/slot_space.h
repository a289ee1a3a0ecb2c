// Fixed-size slots in one reserved address range, handed out and taken back
// by a fast broker at about the cost of a thread-local list operation: the
// allocator behind its handle records and its memory pools.
//
// Each thread keeps a short list of free slots per space; it takes slots
// from its list and gives them back to it, and only moves slots in chains of
// kBatch between its list and one of the space's kSets parts (the thread's
// own, by the order in which threads came). The range is cut into kSets
// parts of equal size, each with its own free set and high water under its
// own mutex, taken for each chain given or taken (once per kBatch slots of a
// thread, never for a single slot); since threads spread over the parts,
// that mutex is rarely contended. A slot always goes back to the free set of
// the part it lies in, whichever thread frees it, so that the slots of
// threads on different parts never share a cache line; a thread whose part
// is used up takes from the others. A free set is a bitmap of its part's
// slots, with a bit per word of it saying which words have a free slot, and
// hands out its free slots of lowest address first: a structure released in bulk, in whatever order,
// is made again in the order of its slots' addresses, so that the records
// of a structure made after many others lie as close together as those of
// the first (a stack of free slots would hand them out in the order of the
// last release, and shuffle them further with every cycle). Links are addresses kept inside the free slots themselves,
// at a fixed offset; since a slot's memory is the client's while it is
// handed out, links are only read under that mutex or by the thread whose
// list holds the slot, never while another thread may be writing the slot
// (a lock-free stack would read links of slots that another thread has
// taken meanwhile: a data race with the client's writes).
//
// Live counts are kept per thread with plain stores (no atomic operation)
// and summed when asked (Live()); the sum is exact while no other thread
// takes or gives slots.
//
// The spaces of one fast broker are installed together (InstallSpaces) and
// numbered below kMaxSpaces; a thread's lists belong to the broker they were
// filled for and are dropped when another broker takes over. A thread that
// ends gives its lists back to the broker's spaces.
#ifndef QEVHOST_SRC_SLOT_SPACE_H_
#define QEVHOST_SRC_SLOT_SPACE_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qevhost {

class SlotSpace {
 public:
  // Spaces per broker: its four handle arenas and its memory pools.
  static constexpr int kMaxSpaces = 4 + 257;
  // Slots moved between a thread's list and the free set at once.
  static constexpr uint32_t kBatch = 32;
  // Shared free sets per space.
  static constexpr int kSets = 8;
  // The parts' first slots lie at multiples of this many bytes from the
  // base: a multiple of the page on every system in use, and of a cache
  // line.
  static constexpr size_t kPartAlignment = size_t{1} << 16;

  SlotSpace() = default;
  SlotSpace(const SlotSpace&) = delete;
  SlotSpace& operator=(const SlotSpace&) = delete;

  // Slots of `slot_size` bytes (at least link_offset + 8) at `base`, at most
  // `capacity` of them, committed in steps of `commit_step` bytes (a
  // multiple of the system's page; `base` on a page). A new
  // slot is passed to `construct` (when given) before it is first handed
  // out. `id` is the space's number among its broker's spaces.
  void Init(int id, char* base, size_t slot_size, size_t capacity,
            size_t link_offset, size_t commit_step, void (*construct)(void*));

  // A slot, or null when the range is used up or cannot be committed.
  void* Take();
  // Gives back a slot that Take handed out.
  void Give(void* slot);
  // The same, straight to the shared free set, without the calling
  // thread's lists: for a thread that is ending, whose lists may be gone.
  void GiveShared(void* slot);

  // Slots handed out and not given back; see above.
  int64_t Live() const;
  // Calls f(first, count) for each run of slots ever handed out (alive or
  // free), as slot numbers from the base; their memory is committed.
  template <class F>
  void ForEachUsedRun(F f) const {
    for (const Part& part : parts_) f(part.first, part.Reachable(slot_size_));
  }

  // Makes the end of the calling thread run the hook (below) with
  // `context` (not null), then give its lists back (one record per thread does both);
  // false when that cannot be had (out of memory). The hook runs as
  // port::AtThreadEnd says: it must not touch thread-local variables unless
  // port::kThreadLocalsAtThreadEnd.
  static bool ArmThreadEnd(void* context);
  // The hook that an armed thread's end runs first (null: none); set once,
  // before threads use the host.
  static void SetThreadEndHook(void (*hook)(void* context));

  // Makes `spaces` (indexed by id, null where unused) the spaces that
  // threads fill their lists for, or none (null). Not while any thread takes
  // or gives slots of the spaces installed before.
  static void InstallSpaces(SlotSpace* const* spaces);

 private:
  friend struct ThreadSlots;

  char* Link(const char* slot) const {
    return __atomic_load_n(reinterpret_cast<char* const*>(slot + link_offset_),
                           __ATOMIC_RELAXED);
  }
  void SetLink(char* slot, char* link) {
    __atomic_store_n(reinterpret_cast<char**>(slot + link_offset_), link,
                     __ATOMIC_RELAXED);
  }
  // One part of the range, its free set and high water; see above.
  struct alignas(64) Part {
    size_t first = 0;     // its first slot's number
    size_t capacity = 0;  // its slots
    std::mutex mutex;
    // Under mutex: bits has a bit per slot below the high water (set:
    // free), words a bit per word of bits (set: the word is not zero);
    // words has no set bit below word `lowest_word`.
    std::vector<uint64_t> bits;
    std::vector<uint64_t> words;
    size_t lowest_word = 0;
    // Written under mutex, read without it to pass over parts with nothing
    // to give and by Reachable.
    std::atomic<size_t> free{0};        // slots in the free set
    std::atomic<size_t> high_water{0};  // slots cut, from `first`
    std::atomic<size_t> committed{0};   // bytes from the part's start

    // Slots that may be followed: handed out at least once, committed.
    size_t Reachable(size_t slot_size) const {
      return std::min(high_water.load(std::memory_order_acquire),
                      committed.load(std::memory_order_acquire) / slot_size);
    }
  };

  int PartOf(const char* slot) const {
    const size_t index = static_cast<size_t>(slot - base_) / slot_size_;
    return static_cast<int>(std::min<size_t>(index / part_capacity_, kSets - 1));
  }
  // Takes up to kBatch slots from part `part`'s free set, or else its
  // range, or else another part's, as a chain in the order of their
  // addresses; answers its length (0: none) and its first and last slot.
  uint32_t TakeChain(int part, char** first, char** last);
  uint32_t TakeFreeLocked(Part& part, char** first, char** last);
  uint32_t CutChainLocked(Part& part, char** first, char** last);
  // Puts the slots of a chain (linked first .. last) in the free sets of
  // their parts.
  void PushChain(char* first, char* last);

  int id_ = 0;
  char* base_ = nullptr;
  size_t slot_size_ = 0;
  size_t capacity_ = 0;
  size_t link_offset_ = 0;
  size_t commit_step_ = 0;
  void (*construct_)(void*) = nullptr;

  size_t part_capacity_ = 0;  // slots of each part but the last
  Part parts_[kSets];
  // Net counts of threads that have ended, or whose lists were dropped.
  std::atomic<int64_t> retired_{0};
};

}  // namespace qevhost

#endif  // QEVHOST_SRC_SLOT_SPACE_H_
