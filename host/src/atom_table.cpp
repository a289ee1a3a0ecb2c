#include "atom_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "port.h"
#include "text_hash.h"

namespace qevhost {

namespace {

constexpr size_t kArenaCapacity =
    sizeof(void*) == 8 ? size_t{1} << 24 : size_t{1} << 18;
constexpr size_t kInitialSlots = 64;  // per shard

// The text of `atom` behind its record's address (AtomOfText), or null.
char* NewText(AtomRecord* atom, std::string_view text) {
  // With 8-byte pointers, "abc" takes 8 + 3 + 1 = 12 bytes and the returned pointer is 8 bytes
  // into the block.
  char* block = new (std::nothrow) char[sizeof(AtomRecord*) + text.size() + 1];
  if (block == nullptr) return nullptr;
  std::memcpy(block, &atom, sizeof atom);
  char* copy = block + sizeof(AtomRecord*);
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// delete[] needs the start of the block, which lies one pointer before the text.
void DeleteText(char* text) { delete[] (text - sizeof(AtomRecord*)); }

// Whether the atom, which the caller holds a reference to, is that of
// `text`.
bool HoldsText(const AtomRecord* atom, std::string_view text, uint64_t hash) {
  return atom->hash == hash && atom->length == text.size() &&
         (text.empty() || std::memcmp(atom->text, text.data(), text.size()) == 0);
}

// One more reference, unless the atom is going: its count is 0 and it does
// not wait in a batch (an atom in a batch is taken up again; its batch lets
// it live).
bool TryAddRef(AtomRecord* atom) {
  int32_t refs = atom->refs.load(std::memory_order_relaxed);
  do {
    if (AtomRefCount(refs) <= 0 && refs != kAtomQueued) return false;
  } while (!atom->refs.compare_exchange_weak(refs, refs + 1,
                                             std::memory_order_acquire,
                                             std::memory_order_relaxed));
  return true;
}

// The threads' caches, and the one fast table they are for; under
// g_cache_mutex. Lock order: g_cache_mutex before a table's mutex.
std::mutex g_cache_mutex;
ThreadAtomCache* g_caches = nullptr;
AtomTable* g_cache_table = nullptr;
uint64_t g_cache_table_id = 0;
std::atomic<uint64_t> g_next_table_id{1};


void UnlinkCacheLocked(ThreadAtomCache* cache) {
  if (cache->prev != nullptr) cache->prev->next = cache->next;
  if (cache->next != nullptr) cache->next->prev = cache->prev;
  if (g_caches == cache) g_caches = cache->next;
  cache->prev = cache->next = nullptr;
}

ThreadAtomCache::Set& SetOf(ThreadAtomCache* cache, uint64_t hash) {
  return cache->sets[(hash >> 32) & (ThreadAtomCache::kSets - 1)];
}

// The entry of `set` that holds `atom`, or null; a hit makes the other way
// the older.
ThreadAtomCache::Entry* Holding(ThreadAtomCache::Set& set,
                                const AtomRecord* atom) {
  for (int i = 0; i < 2; ++i) {
    if (set.way[i].atom == atom) {
      set.older = 1 - i;
      return &set.way[i];
    }
  }
  return nullptr;
}

// A reference out of the entry's stash, refilled when only the entry's
// own is left.
AtomRecord* TakeFromStash(ThreadAtomCache::Entry& entry) {
  if (entry.held == 1) {
    entry.atom->refs.fetch_add(ThreadAtomCache::kStashBatch,
                               std::memory_order_relaxed);
    entry.held += ThreadAtomCache::kStashBatch;
  }
  --entry.held;
  return entry.atom;
}

}  // namespace

// Inline: every cached AddRef and Release passes here.
inline ThreadAtomCache::Entry* AtomTable::Cached(ThreadAtomCache::Set& set,
                                                 AtomRecord* atom, Take take) {
  if (ThreadAtomCache::Entry* entry = Holding(set, atom)) return entry;
  if (set.candidate != atom->hash) {
    set.candidate = atom->hash;
    return nullptr;
  }
  // Met twice in a row here: the older way takes it.
  return TakeInto(set, atom, take);
}

// Gives the ending thread's stashes and batch back to the table they are
// for; the end of a thread that made a cache runs it (SlotSpace's thread end
// hook).
void AtomTable::EndThread(void* context) {
  auto* cache = static_cast<ThreadAtomCache*>(context);
  if (cache == nullptr) return;
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  if (g_cache_table != nullptr && cache->table_id == g_cache_table_id) {
    for (ThreadAtomCache::Set& set : cache->sets) {
      for (ThreadAtomCache::Entry& entry : set.way) {
        if (entry.atom != nullptr) {
          g_cache_table->DropRefs(entry.atom, entry.held, nullptr, true);
          entry = ThreadAtomCache::Entry();
        }
      }
    }
    g_cache_table->RemoveAllQueued(cache, true);
    g_cache_table->cache_threads_.fetch_sub(1, std::memory_order_relaxed);
  }
  UnlinkCacheLocked(cache);
  delete cache;
  if (port::kThreadLocalsAtThreadEnd) t_cache_ = nullptr;
}

AtomTable::AtomTable(bool checked)
    : checked_(checked),
      id_(g_next_table_id.fetch_add(1, std::memory_order_relaxed)),
      arena_(kArenaCapacity, checked, 0) {
  for (Shard& shard : shards_) {
    shard.all_slots.push_back(std::make_unique<Slots>(kInitialSlots));
    Slots* slots = shard.all_slots.back().get();
    shard.locked_slot = slots->slot.get();
    shard.locked_mask = slots->mask;
    shard.slots.store(slots, std::memory_order_release);
  }
  if (!checked_) {
    SlotSpace::SetThreadEndHook(&AtomTable::EndThread);
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    if (g_cache_table == nullptr) {
      g_cache_table = this;
      g_cache_table_id = id_;
    }
  }
}

AtomTable::~AtomTable() {
  {
    // Caches of this table that threads still have are dropped at their
    // next use, without touching the atoms (CacheFor).
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    if (g_cache_table == this) g_cache_table = nullptr;
  }
  arena_.ForEach([](AtomRecord* atom) {
    if (atom->check.load(std::memory_order_relaxed) == kLiveAtom) {
      DeleteText(atom->text);
    }
  });
}

ThreadAtomCache* AtomTable::MakeCache() {
  ThreadAtomCache* cache = t_cache_;
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  if (g_cache_table != this) return nullptr;
  if (cache == nullptr) {
    // From the heap: in static thread-local storage it would take its 76 KB
    // from every thread's stack, small ones included.
    cache = new (std::nothrow) ThreadAtomCache;
    if (cache == nullptr) return nullptr;
    // The thread's end gives the stashes and the ring back.
    if (!SlotSpace::ArmThreadEnd(cache)) {
      delete cache;
      return nullptr;
    }
    cache->next = g_caches;
    if (g_caches != nullptr) g_caches->prev = cache;
    g_caches = cache;
    t_cache_ = cache;
  }
  // Entries of a table that is gone: its broker abandoned them.
  for (ThreadAtomCache::Set& set : cache->sets) set = ThreadAtomCache::Set();
  cache->queued_first = 0;
  cache->queued_count = 0;
  cache->table_id = id_;
  cache_threads_.fetch_add(1, std::memory_order_relaxed);
  return cache;
}

AtomRecord* AtomTable::Intern(std::string_view text, Holder holder) {
  if (text.size() >= UINT32_MAX) return nullptr;
  const uint64_t hash = HashText(text);
  ThreadAtomCache* cache = CacheFor();
  if (cache == nullptr) {
    AtomRecord* atom = FindShared(text, hash);
    if (atom != nullptr) {
      if (holder == Holder::kClient && checked_) CountClientRef(atom);
      return atom;
    }
    return InternLocked(text, hash, holder);
  }
  ThreadAtomCache::Set& set = SetOf(cache, hash);
  for (int i = 0; i < 2; ++i) {
    ThreadAtomCache::Entry& entry = set.way[i];
    if (entry.atom != nullptr && HoldsText(entry.atom, text, hash)) {
      set.older = 1 - i;
      return TakeFromStash(entry);
    }
  }
  AtomRecord* atom = Solo() ? nullptr : FindShared(text, hash);
  if (atom == nullptr) atom = InternLocked(text, hash, holder);
  if (atom != nullptr) {
    if (ThreadAtomCache::Entry* entry = Cached(set, atom, Take::kFromTable)) {
      TakeFromStash(*entry);
    }
  }
  return atom;
}

ThreadAtomCache::Entry* AtomTable::TakeInto(ThreadAtomCache::Set& set,
                                            AtomRecord* atom, Take take) {
  ThreadAtomCache::Entry& entry = set.way[set.older];
  set.older = 1 - set.older;
  if (!atom->cached.load(std::memory_order_relaxed)) {
    atom->cached.store(true, std::memory_order_relaxed);
  }
  // The set is the calling thread's, whose cache is of this table.
  if (entry.atom != nullptr) DropRefs(entry.atom, entry.held, t_cache_, false);
  entry.atom = atom;
  set.candidate = 0;
  if (take == Take::kReleased) {
    // The reference being released becomes the entry's own.
    entry.held = 0;
  } else {
    atom->refs.fetch_add(ThreadAtomCache::kStashBatch,
                         std::memory_order_relaxed);
    entry.held = ThreadAtomCache::kStashBatch;
    if (take == Take::kFromTable) {
      // The caller's reference, taken from the table, goes to the stash.
      ++entry.held;
    }
  }
  return &entry;
}

AtomRecord* AtomTable::FindShared(std::string_view text, uint64_t hash) const {
  const Slots* slots = ShardOf(hash).slots.load(std::memory_order_acquire);
  // At most every slot once: writers move atoms meanwhile.
  for (size_t i = hash & slots->mask, n = 0; n <= slots->mask;
       i = (i + 1) & slots->mask, ++n) {
    const Slot& slot = slots->slot[i];
    AtomRecord* atom = slot.atom.load(std::memory_order_acquire);
    if (atom == nullptr) return nullptr;
    if (slot.hash.load(std::memory_order_relaxed) != hash) continue;
    // A record that is going, or was reused for another text since the
    // slot was read: ask under the lock.
    if (!TryAddRef(atom)) return nullptr;
    if (atom->check.load(std::memory_order_acquire) == kLiveAtom &&
        HoldsText(atom, text, hash)) {
      return atom;
    }
    AtomTable* table = const_cast<AtomTable*>(this);
    table->DropRefs(atom, 1, table->CacheFor(), false);
    return nullptr;
  }
  return nullptr;
}

AtomRecord* AtomTable::InternLocked(std::string_view text, uint64_t hash,
                                    Holder holder) {
  Shard& shard = ShardOf(hash);
  std::lock_guard<SpinLock> lock(shard.mutex);
  if (AtomRecord* atom = FindLocked(shard, text, hash)) {
    // Possibly from 0: an atom waiting in a batch is taken up again (and
    // stays in the batch, which then keeps it).
    atom->refs.fetch_add(1, std::memory_order_acquire);
    if (holder == Holder::kClient && checked_) CountClientRef(atom);
    return atom;
  }
  AtomRecord* atom = nullptr;
  const size_t slot_count = shard.locked_mask + 1;
  try {
    atom = arena_.Allocate();
    if (2 * (shard.size + 1) > slot_count) GrowLocked(shard);
  } catch (const std::bad_alloc&) {
    // An arena that cannot reuse a record, or a table that cannot grow yet:
    // an atom can still be added as long as a record was had and one slot
    // stays empty (every probe ends at an empty slot).
  }
  if (atom == nullptr) return nullptr;
  if (shard.size + 2 > shard.locked_mask + 1) {
    arena_.Free(atom);
    return nullptr;
  }
  char* copy = NewText(atom, text);
  if (copy == nullptr) {
    arena_.Free(atom);
    return nullptr;
  }
  atom->text = copy;
  atom->named_destroy.store(nullptr, std::memory_order_relaxed);
  atom->pinned.store(false, std::memory_order_relaxed);
  atom->cached.store(false, std::memory_order_relaxed);
  atom->length = static_cast<uint32_t>(text.size());
  atom->hash = hash;
  atom->client_refs.store(0, std::memory_order_relaxed);
  if (holder == Holder::kClient && checked_) CountClientRef(atom);
  atom->check.store(kLiveAtom, std::memory_order_relaxed);
  // Finders that still hold this record's address from its last life read
  // its fields only after raising this count (TryAddRef, acquire).
  atom->refs.store(1, std::memory_order_release);
  InsertLocked(shard, atom);
  return atom;
}

AtomRecord* AtomTable::Find(const void* handle) const {
  if (!checked_) return Trusted<AtomRecord>(handle);
  AtomRecord* atom = arena_.Find(handle);
  if (atom == nullptr ||
      atom->check.load(std::memory_order_acquire) != kLiveAtom) {
    return nullptr;
  }
  return atom;
}

void AtomTable::AddRef(AtomRecord* atom, Holder holder) {
  if (ThreadAtomCache* cache = CacheFor()) {
    if (ThreadAtomCache::Entry* entry =
            Cached(SetOf(cache, atom->hash), atom, Take::kAddRef)) {
      TakeFromStash(*entry);
      return;
    }
  }
  atom->refs.fetch_add(1, std::memory_order_relaxed);
  if (holder == Holder::kClient && checked_) CountClientRef(atom);
}

void AtomTable::Pin(AtomRecord* atom) {
  // The plain load spares later callers the write; the exchange lets just one of several racing
  // threads add the reference.
  if (!atom->pinned.load(std::memory_order_relaxed) &&
      !atom->pinned.exchange(true, std::memory_order_relaxed)) {
    atom->refs.fetch_add(1, std::memory_order_relaxed);
  }
}

bool AtomTable::Release(AtomRecord* atom, Holder holder) {
  if (holder == Holder::kClient && checked_ && !DropClientRef(atom)) {
    return false;
  }
  ThreadAtomCache* cache = CacheFor();
  // An atom that no cache has held is not looked for there: a text met once
  // (a value) costs its release no look at the cache. Being released, it
  // is not taken in either; its next intern is what takes it in.
  if (cache != nullptr && atom->cached.load(std::memory_order_relaxed)) {
    if (ThreadAtomCache::Entry* entry =
            Cached(SetOf(cache, atom->hash), atom, Take::kReleased)) {
      if (++entry->held > 2 * ThreadAtomCache::kStashBatch) {
        // Still more than a batch left: never the last reference.
        atom->refs.fetch_sub(ThreadAtomCache::kStashBatch,
                             std::memory_order_relaxed);
        entry->held -= ThreadAtomCache::kStashBatch;
      }
      return true;
    }
  }
  DropRefs(atom, 1, cache, false);
  return true;
}

void AtomTable::DropRefs(AtomRecord* atom, int32_t count,
                         ThreadAtomCache* cache, bool at_thread_end) {
  assert(cache == nullptr || !at_thread_end);
  int32_t refs = atom->refs.load(std::memory_order_relaxed);
  // References other than the last go without a lock.
  while (AtomRefCount(refs) > count) {
    if (atom->refs.compare_exchange_weak(refs, refs - count,
                                         std::memory_order_acq_rel)) {
      return;
    }
  }
  // With a ring to wait in and other threads about, the last reference goes
  // without a lock too.
  const bool solo = cache == nullptr || Solo();
  const int32_t keep = solo ? 1 : 0;
  while (AtomRefCount(refs) - count >= keep) {
    const bool last = AtomRefCount(refs) == count;
    const bool queue = last && (refs & kAtomQueued) == 0;
    if (atom->refs.compare_exchange_weak(
            refs, (refs - count) | (last ? kAtomQueued : 0),
            std::memory_order_acq_rel)) {
      if (queue) {
        if (cache->queued_count == ThreadAtomCache::kQueued) {
          RemoveQueued(cache, ThreadAtomCache::kRemoveBatch, false);
        }
        cache->queued[(cache->queued_first + cache->queued_count++) %
                      ThreadAtomCache::kQueued] = atom;
      }
      return;
    }
  }
  // Possibly the last references, without a batch to wait in: only under
  // the lock, so that no finder under it meets the atom while it goes, and
  // finders without it cannot raise a count of 0. An atom that waits in a
  // batch is left to it.
  Shard& shard = ShardOf(atom->hash);
  {
    std::lock_guard<SpinLock> lock(shard.mutex);
    if (atom->refs.fetch_sub(count, std::memory_order_acq_rel) != count) {
      return;
    }
    TakeOutLocked(shard, atom);
  }
  Free(atom, at_thread_end);
  // Atoms queued while other threads were about go now that the thread is
  // alone.
  if (cache != nullptr && cache->queued_count > 0) {
    RemoveAllQueued(cache, false);
  }
}

void AtomTable::TakeOutLocked(Shard& shard, AtomRecord* atom) {
  RemoveLocked(shard, atom);
  atom->check.store(kDead, std::memory_order_release);
  atom->refs.store(0, std::memory_order_relaxed);
}

void AtomTable::Free(AtomRecord* atom, bool at_thread_end) {
  DeleteText(atom->text);
  atom->text = nullptr;
  if (at_thread_end) {
    arena_.FreeShared(atom);
  } else {
    arena_.Free(atom);
  }
}

void AtomTable::RemoveQueued(ThreadAtomCache* cache, int count,
                             bool at_thread_end) {
  assert(count > 0 && count <= ThreadAtomCache::kRemoveBatch &&
         count <= cache->queued_count);
  // The oldest `count`, in one piece: the first is a multiple of the batch.
  AtomRecord* const* batch = cache->queued + cache->queued_first;
  // Ordered by shard (a counting sort), so that each shard's lock is taken
  // once.
  uint16_t starts[kShards + 1] = {};
  for (int i = 0; i < count; ++i) {
    ++starts[(batch[i]->hash >> (64 - kShardBits)) + 1];
  }
  for (int shard = 0; shard < kShards; ++shard) {
    starts[shard + 1] = static_cast<uint16_t>(starts[shard + 1] + starts[shard]);
  }
  // Positions in the batch, by shard.
  uint16_t sorted[ThreadAtomCache::kRemoveBatch];
  for (int i = 0; i < count; ++i) {
    sorted[starts[batch[i]->hash >> (64 - kShardBits)]++] =
        static_cast<uint16_t>(i);
  }
  // Which of the batch this call takes out: only those it frees. Another
  // thread may take out and free an atom of the batch that was taken up
  // again meanwhile, once this call has passed it, so a dead check value
  // does not say that this call took it out.
  bool taken_out[ThreadAtomCache::kRemoveBatch];
  uint16_t* begin = sorted;
  uint16_t* end = begin + count;
  for (uint16_t* first = begin; first != end;) {
    Shard& shard = ShardOf(batch[*first]->hash);
    uint16_t* last = first;
    std::lock_guard<SpinLock> lock(shard.mutex);
    for (; last != end && &ShardOf(batch[*last]->hash) == &shard; ++last) {
      AtomRecord* atom = batch[*last];
      // At 0 it goes (once the count reads 0 without the ring's bit,
      // finders without the lock pass it by); taken up again meanwhile, it
      // leaves the ring and lives on, and its next last release queues it
      // again.
      int32_t refs = kAtomQueued;
      while (!atom->refs.compare_exchange_weak(
          refs, refs == kAtomQueued ? 0 : refs & ~kAtomQueued,
          std::memory_order_acq_rel)) {
      }
      taken_out[*last] = refs == kAtomQueued;
      if (taken_out[*last]) TakeOutLocked(shard, atom);
    }
    first = last;
  }
  // Freed after the locks, in the order in which they were released (the
  // heap frees their texts faster in that order than by shard).
  for (int i = 0; i < count; ++i) {
    if (taken_out[i]) Free(batch[i], at_thread_end);
  }
  cache->queued_first =
      (cache->queued_first + count) % ThreadAtomCache::kQueued;
  cache->queued_count -= count;
  if (cache->queued_count == 0) cache->queued_first = 0;
}

void AtomTable::RemoveAllQueued(ThreadAtomCache* cache, bool at_thread_end) {
  while (cache->queued_count > 0) {
    RemoveQueued(cache,
                 std::min(cache->queued_count, ThreadAtomCache::kRemoveBatch),
                 at_thread_end);
  }
}

AtomRecord* AtomTable::FindLocked(const Shard& shard, std::string_view text,
                                  uint64_t hash) {
  const size_t mask = shard.locked_mask;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = shard.locked_slot[i];
    AtomRecord* atom = slot.atom.load(std::memory_order_relaxed);
    if (atom == nullptr) return nullptr;
    if (slot.hash.load(std::memory_order_relaxed) == hash &&
        HoldsText(atom, text, hash)) {
      return atom;
    }
  }
}

void AtomTable::InsertLocked(Shard& shard, AtomRecord* atom) {
  const size_t mask = shard.locked_mask;
  Slot* slot = shard.locked_slot;
  size_t i = atom->hash & mask;
  while (slot[i].atom.load(std::memory_order_relaxed) != nullptr) {
    i = (i + 1) & mask;
  }
  slot[i].hash.store(atom->hash, std::memory_order_relaxed);
  slot[i].atom.store(atom, std::memory_order_release);
  ++shard.size;
}

void AtomTable::RemoveLocked(Shard& shard, AtomRecord* atom) {
  const size_t mask = shard.locked_mask;
  Slot* slot = shard.locked_slot;
  size_t hole = atom->hash & mask;
  while (slot[hole].atom.load(std::memory_order_relaxed) != atom) {
    hole = (hole + 1) & mask;
  }
  // Moves back each later atom of the run whose own slot is not between
  // the hole and it, so that every atom stays reachable from its own slot
  // without crossing an empty one. A finder probing meanwhile may miss an
  // atom that moves past it, and then asks under the lock.
  for (size_t i = (hole + 1) & mask;; i = (i + 1) & mask) {
    AtomRecord* moved = slot[i].atom.load(std::memory_order_relaxed);
    if (moved == nullptr) break;
    const uint64_t hash = slot[i].hash.load(std::memory_order_relaxed);
    const size_t home = hash & mask;
    const bool stays = hole <= i ? hole < home && home <= i
                                 : hole < home || home <= i;
    if (stays) continue;
    slot[hole].hash.store(hash, std::memory_order_relaxed);
    slot[hole].atom.store(moved, std::memory_order_release);
    hole = i;
  }
  slot[hole].atom.store(nullptr, std::memory_order_release);
  slot[hole].hash.store(0, std::memory_order_relaxed);
  --shard.size;
}

void AtomTable::GrowLocked(Shard& shard) {
  const Slots* old = shard.slots.load(std::memory_order_relaxed);
  shard.all_slots.reserve(shard.all_slots.size() + 1);
  auto grown = std::make_unique<Slots>(2 * (old->mask + 1));
  Slots* slots = grown.get();
  for (size_t i = 0; i <= old->mask; ++i) {
    AtomRecord* atom = old->slot[i].atom.load(std::memory_order_relaxed);
    if (atom == nullptr) continue;
    size_t j = atom->hash & slots->mask;
    while (slots->slot[j].atom.load(std::memory_order_relaxed) != nullptr) {
      j = (j + 1) & slots->mask;
    }
    slots->slot[j].hash.store(atom->hash, std::memory_order_relaxed);
    slots->slot[j].atom.store(atom, std::memory_order_relaxed);
  }
  shard.all_slots.push_back(std::move(grown));
  // Finders on the old slots may go on there; they stay until the table
  // goes.
  shard.locked_slot = slots->slot.get();
  shard.locked_mask = slots->mask;
  shard.slots.store(slots, std::memory_order_release);
}

void AtomTable::CountClientRef(AtomRecord* atom) {
  if (atom->client_refs.fetch_add(1, std::memory_order_relaxed) == 0) {
    client_held_.fetch_add(1, std::memory_order_relaxed);
  }
}

bool AtomTable::DropClientRef(AtomRecord* atom) {
  int32_t refs = atom->client_refs.load(std::memory_order_relaxed);
  do {
    if (refs <= 0) return false;
  } while (!atom->client_refs.compare_exchange_weak(refs, refs - 1,
                                                    std::memory_order_relaxed));
  // `refs` is the value before the drop, so 1 means the last client reference went.
  if (refs == 1) client_held_.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

void AtomTable::VisitCaches(void (*f)(const ThreadAtomCache&, void*),
                            void* context) const {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  for (const ThreadAtomCache* cache = g_caches; cache != nullptr;
       cache = cache->next) {
    if (cache->table_id == id_) f(*cache, context);
  }
}

}  // namespace qevhost
