// The interned string atoms: one record per distinct text, found through an
// open-addressed hash table (linear probing, at most half full) whose slots
// hold each atom's hash beside its record, so that a probe reads the records
// of matching hashes only.
//
// The table is split by the hash's top bits into kShards shards, each with
// its slots and a mutex, so that threads adding and removing atoms of
// different texts rarely meet. Finding an existing atom takes no lock: a
// finder probes the slots as they are and takes its reference with a
// compare-and-swap that never raises a count of 0, then checks that the
// record holds its text. A finder that misses (the atom is new, is being
// removed, or moved while it probed) asks again under its shard's mutex,
// which adding an atom, growing the slots and removing the last reference
// of an atom take; an atom is removed only with
// its count at 0, so no finder takes a reference to it meanwhile. Slot arrays
// that growing replaced stay until the table goes, since finders may still
// be probing them. References other than the last are dropped without a
// lock.
//
// A fast table also keeps, per thread, a small cache of the atoms the
// thread met twice in a row in one set of two entries, each entry holding a
// stash of references that are counted in the atom's `refs`: interning a
// cached text, taking a reference and dropping one move a reference between
// the stash and the caller without touching the atom's shared count, which
// moves kStashBatch references at a time (so rarely that the line holding
// the count, and the atom's hash and text beside it, stays in every reading
// thread's cache). An atom that a stash still holds is kept until the entry
// is evicted or its thread ends; live counts do not count those references
// (ForEachCached). While other threads use the table too, the last
// reference of an atom is dropped without a lock: the atom stays in the
// table with a count of 0 (finders without the lock pass it by unless it
// waits in a ring, below; a finder under the lock takes it up again) and
// waits in the thread's ring of the kQueued atoms it released last, so that
// a text made again soon is found without writing the shared table; the
// oldest kRemoveBatch leave the ring together, removed one lock per shard,
// those still at 0 only. A thread alone with the table removes an atom at
// its last reference, under the lock, and adds a text without probing for
// it without the lock first: no other thread's lines are there to avoid.
// A checked table has no cache and removes each atom at its last
// reference.
#ifndef QEVHOST_SRC_ATOM_TABLE_H_
#define QEVHOST_SRC_ATOM_TABLE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "handle_arena.h"
#include "records.h"
#include "spin_lock.h"

namespace qevhost {

// Who takes or drops a reference: a client outside the host (counted as live)
// or the host itself (errors, containers and streams keeping their names).
enum class Holder { kClient, kHost };

// One thread's cache of atoms (AtomTable, below).
struct ThreadAtomCache {
  // Sets of two entries each, chosen by the atom's hash: a record's keys
  // that fall into one set do not push each other out.
  static constexpr int kSets = 256;
  // References an entry takes from, or gives back to, the atom's count at
  // once.
  static constexpr int32_t kStashBatch = 1024;

  struct Entry {
    AtomRecord* atom = nullptr;  // null: empty
    // References counted in atom->refs that the entry owns; at least 1
    // while it holds the atom.
    int32_t held = 0;
  };
  struct Set {
    Entry way[2];
    // The hash of the latest atom that missed here: met again, it is
    // cached.
    uint64_t candidate = 0;
    int older = 0;  // the way used least recently, which a new atom takes
  };

  // Atoms whose count reached 0, oldest first, in a ring: each waits there
  // until kQueued later ones have come, so that a text made again soon (a
  // document built again, a value that recurs) is taken up again without
  // writing the shared table. The oldest kRemoveBatch go together.
  static constexpr int kQueued = 8192;
  static constexpr int kRemoveBatch = 256;
  static_assert(kQueued % kRemoveBatch == 0,
                "a batch of the oldest lies in one piece of the ring");

  uint64_t table_id = 0;  // of the table the entries are for; 0: none
  Set sets[kSets];
  AtomRecord* queued[kQueued];
  int queued_first = 0;  // the oldest; a multiple of kRemoveBatch
  int queued_count = 0;
  ThreadAtomCache* prev = nullptr;  // among all threads' caches
  ThreadAtomCache* next = nullptr;
};

class AtomTable {
 public:
  // `checked`: handles are checked and client references counted, as a
  // checked broker does; otherwise both are left out.
  explicit AtomTable(bool checked);
  ~AtomTable();
  AtomTable(const AtomTable&) = delete;
  AtomTable& operator=(const AtomTable&) = delete;

  // One new reference to the atom of `text`, or null when out of memory.
  AtomRecord* Intern(std::string_view text, Holder holder);
  // The live atom at `handle`, or null for null, dead and foreign handles.
  AtomRecord* Find(const void* handle) const;
  void AddRef(AtomRecord* atom, Holder holder);
  // Keeps the atom alive for the table's whole life, with one host
  // reference taken the first time; cheaper than a reference per holder for
  // atoms that many hold.
  void Pin(AtomRecord* atom);
  // False when a client drops a reference it does not hold; then nothing
  // changes.
  bool Release(AtomRecord* atom, Holder holder);

  // Calls f(atom, references) for the references that threads' caches
  // hold, per atom and thread; not while other threads call the table.
  template <class F>
  void ForEachCached(F f) const;

  // Atoms with at least one client reference; kept by a checked table only.
  int64_t client_held() const {
    return client_held_.load(std::memory_order_relaxed);
  }

  SlotSpace* space() { return arena_.space(); }
  // Atom records handed out and not freed, of a fast table.
  int64_t LiveRecords() const { return arena_.LiveRecords(); }

  // Calls f(atom) for every live atom; not while other threads change the
  // table.
  template <class F>
  void ForEachLive(F f) const {
    arena_.ForEach([&](AtomRecord* atom) {
      if (atom->check.load(std::memory_order_relaxed) == kLiveAtom) f(atom);
    });
  }

 private:
  struct Slot {
    std::atomic<uint64_t> hash{0};
    std::atomic<AtomRecord*> atom{nullptr};  // null: empty
  };
  struct Slots {
    explicit Slots(size_t count) : mask(count - 1), slot(new Slot[count]) {}
    size_t mask;  // count - 1, count a power of two
    std::unique_ptr<Slot[]> slot;
  };

  // Gives the stashes and ring of `context`, the ending thread's cache,
  // back (SlotSpace::ArmThreadEnd).
  static void EndThread(void* context);

  // The calling thread's cache of this table, made or reset when needed;
  // null on a checked table, while another fast table has the caches, or
  // when out of memory.
  ThreadAtomCache* CacheFor() {
    ThreadAtomCache* cache = t_cache_;
    if (cache != nullptr && cache->table_id == id_) return cache;
    return checked_ ? nullptr : MakeCache();
  }
  // CacheFor's work when the thread has no cache of this table yet.
  ThreadAtomCache* MakeCache();
  // The calling thread's cache, of whichever table; a plain pointer, so that
  // reaching it needs no per-access initialisation check.
  static inline thread_local ThreadAtomCache* t_cache_ = nullptr;
  static constexpr int kShardBits = 4;
  static constexpr int kShards = 1 << kShardBits;
  // The atoms whose hashes start with one value of the top kShardBits bits.
  // The slots' address, which every finder reads, lies on a cache line of
  // its own, apart from what adding and removing write.
  struct alignas(64) Shard {
    std::atomic<Slots*> slots{nullptr};
    // Taken to add, remove and find under; see above. Held for a few
    // dozen instructions at a time (nothing is freed under it), so waiters
    // spin.
    alignas(64) SpinLock mutex;
    // The slots' array and mask again, for the lock's holders: beside the
    // lock, so that a probe under it reads no other line before the slots.
    Slot* locked_slot = nullptr;
    size_t locked_mask = 0;
    std::vector<std::unique_ptr<Slots>> all_slots;  // the last is slots
    size_t size = 0;  // atoms in slots
  };
  Shard& ShardOf(uint64_t hash) { return shards_[hash >> (64 - kShardBits)]; }
  const Shard& ShardOf(uint64_t hash) const {
    return shards_[hash >> (64 - kShardBits)];
  }

  // How a reference reaches Cached: just taken from the table for the
  // caller, wanted by an AddRef, or being released.
  enum class Take { kFromTable, kAddRef, kReleased };
  // The entry of `set` that holds `atom`, taking it (in place of the way
  // used least recently) when the atom is the one that missed there last:
  // then the entry's stash is filled, or, for a reference being released,
  // that reference becomes the entry's own, so that the caller's next step
  // on the stash balances. Otherwise notes the atom as the one that missed
  // and answers null.
  ThreadAtomCache::Entry* Cached(ThreadAtomCache::Set& set, AtomRecord* atom,
                                 Take take);
  // Cached's work when the atom has just been met for the second time: the
  // older way takes it.
  ThreadAtomCache::Entry* TakeInto(ThreadAtomCache::Set& set, AtomRecord* atom,
                                   Take take);
  // One new reference to the live atom of `text`, found without a lock; or
  // null when the probe finds none.
  AtomRecord* FindShared(std::string_view text, uint64_t hash) const;
  // The same under the shard's mutex, or a new atom (null when out of
  // memory); a checked table counts the holder's reference.
  AtomRecord* InternLocked(std::string_view text, uint64_t hash,
                           Holder holder);
  static AtomRecord* FindLocked(const Shard& shard, std::string_view text,
                                uint64_t hash);
  static void InsertLocked(Shard& shard, AtomRecord* atom);
  static void RemoveLocked(Shard& shard, AtomRecord* atom);
  static void GrowLocked(Shard& shard);
  // Drops `count` references counted in refs; the last one removes the
  // atom. `at_thread_end`: the record goes to the shared free set, not to
  // the calling thread's list.
  // `cache`: the calling thread's (CacheFor()), or null at its end.
  void DropRefs(AtomRecord* atom, int32_t count, ThreadAtomCache* cache,
                bool at_thread_end);
  // Takes the atom out of the shard and marks it dead, under the shard's
  // lock (then Free it, without the lock).
  static void TakeOutLocked(Shard& shard, AtomRecord* atom);
  // Frees an atom that TakeOutLocked took out.
  void Free(AtomRecord* atom, bool at_thread_end);
  // Removes those of the oldest `count` (at most kRemoveBatch) atoms of the
  // cache's ring that are still at 0, and takes all `count` out of the ring;
  // `at_thread_end` as for DropRefs.
  void RemoveQueued(ThreadAtomCache* cache, int count, bool at_thread_end);
  // Empties the cache's ring, removing what is still at 0.
  void RemoveAllQueued(ThreadAtomCache* cache, bool at_thread_end);
  // Whether at most one thread has a cache of this table: then a last
  // release removes the atom at once and a new text is added without
  // looking for it first without the lock, which saves a second probe and
  // the ring's bookkeeping where no other thread's lines can be met.
  bool Solo() const {
    return cache_threads_.load(std::memory_order_relaxed) <= 1;
  }
  void CountClientRef(AtomRecord* atom);
  bool DropClientRef(AtomRecord* atom);
  // Calls f(cache) for every thread's cache of this table, under the
  // caches' mutex.
  void VisitCaches(void (*f)(const ThreadAtomCache&, void*), void* context) const;

  const bool checked_;
  const uint64_t id_;  // tells a thread's cache which table it is of
  HandleArena<AtomRecord> arena_;
  // Threads whose cache is of this table; under g_cache_mutex, read
  // without it. Written at a thread's first use and end only, so it lies
  // apart from what is written often.
  alignas(64) std::atomic<int32_t> cache_threads_{0};
  Shard shards_[kShards];
  std::atomic<int64_t> client_held_{0};
};

template <class F>
void AtomTable::ForEachCached(F f) const {
  VisitCaches(
      [](const ThreadAtomCache& cache, void* context) {
        for (const ThreadAtomCache::Set& set : cache.sets) {
          for (const ThreadAtomCache::Entry& entry : set.way) {
            if (entry.atom != nullptr) {
              (*static_cast<F*>(context))(entry.atom, entry.held);
            }
          }
        }
      },
      &f);
}

}  // namespace qevhost

#endif  // QEVHOST_SRC_ATOM_TABLE_H_
