// Fixed-size slots in one reserved address range, handed out and taken back
// by a fast broker at about the cost of a thread-local list operation: the
// allocator behind its handle records and its memory pools.
//
// Each thread keeps a short list of free slots per space; it takes slots
// from its list and gives them back to it, and only moves slots in chains of
// kBatch between its list and one of the space's kSets shared free sets (the
// thread's own, by the order in which threads came), or cuts kBatch new
// slots from the range at once; a free set takes its mutex for each chain it
// gives or takes (once per kBatch slots of a thread, never for a single
// slot), and since threads spread over the sets, that mutex is rarely
// contended. A thread whose set is empty takes a chain from another set
// before it cuts new slots, so that slots freed on one thread are reused on
// another. A free set is a bitmap of the slots, with a bit per word of it
// saying which words have a free slot, and hands out its free slots of
// lowest address first: a structure released in bulk, in whatever order,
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

  SlotSpace() = default;
  SlotSpace(const SlotSpace&) = delete;
  SlotSpace& operator=(const SlotSpace&) = delete;

  // Slots of `slot_size` bytes (at least link_offset + 8) at `base`, at most
  // `capacity` of them, committed in steps of `commit_step` bytes. A new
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
  // Slots ever handed out (alive or free), from the base; their memory is
  // committed.
  size_t Used() const;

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
  // Slots that may be followed: handed out at least once.
  size_t Reachable() const;
  // A bitmap of free slots; see above.
  struct alignas(64) FreeSet {
    std::mutex mutex;
    // Under mutex: bits has a bit per slot below the high water (set:
    // free), words a bit per word of bits (set: the word is not zero);
    // words has no set bit below word `lowest_word`.
    std::vector<uint64_t> bits;
    std::vector<uint64_t> words;
    size_t lowest_word = 0;
    // Free slots in the set; written under mutex, read without it to pass
    // over empty sets.
    std::atomic<size_t> count{0};
  };

  // Takes up to kBatch slots from free set `set`, or another, or else from
  // the range, as a chain in the order of their addresses; answers its
  // length (0: none) and its first and last slot.
  uint32_t TakeChain(int set, char** first, char** last);
  uint32_t TakeFreeLocked(FreeSet& set, char** first, char** last);
  uint32_t CutChainLocked(char** first, char** last);
  // Puts the slots of a chain (linked first .. last) in free set `set`.
  void PushChain(int set, char* first, char* last);

  int id_ = 0;
  char* base_ = nullptr;
  size_t slot_size_ = 0;
  size_t capacity_ = 0;
  size_t link_offset_ = 0;
  size_t commit_step_ = 0;
  void (*construct_)(void*) = nullptr;

  FreeSet sets_[kSets];
  // Taken to cut slots from the range (and to grow the sets' bitmaps
  // first, under each set's mutex in turn); never while holding a set's.
  std::mutex cut_mutex_;
  // Written under cut_mutex_, read without it by Reachable().
  std::atomic<size_t> high_water_{0};
  std::atomic<size_t> committed_{0};  // bytes from the base
  // Net counts of threads that have ended, or whose lists were dropped.
  std::atomic<int64_t> retired_{0};
};

}  // namespace qevhost

#endif  // QEVHOST_SRC_SLOT_SPACE_H_
