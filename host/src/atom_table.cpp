/*
 * Interns text so that equal strings share one record. A text is hashed once, looked up under the
 * shared lock and, on a miss, looked up again and inserted under the writer lock. The arena owns
 * the records, the slot table finds them by text, and each record owns a heap copy of its text. A
 * checked table also counts the clients' share of each atom's references. Methods ending in Locked
 * expect the caller to hold the lock, and those that change the slots need it exclusively.
 */
#include "atom_table.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <new>

#include "text_hash.h"

namespace qevhost {

namespace {

constexpr size_t kArenaCapacity =
    sizeof(void*) == 8 ? size_t{1} << 24 : size_t{1} << 18;
// Must be a power of two, since probes wrap with `size - 1` as a mask; doubling keeps it so.
constexpr size_t kInitialSlots = 1024;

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

}  // namespace

AtomTable::AtomTable(bool checked)
    : checked_(checked),
      arena_(kArenaCapacity, checked, 0),
      slots_(kInitialSlots) {}

AtomTable::~AtomTable() {
  arena_.ForEach([](AtomRecord* atom) {
    // A released record has already freed its text, so only live ones still own a block.
    if (atom->check.load(std::memory_order_relaxed) == kLiveAtom) {
      DeleteText(atom->text);
    }
  });
}

AtomRecord* AtomTable::Intern(std::string_view text, Holder holder) {
  // The length is kept in 32 bits.
  if (text.size() >= UINT32_MAX) return nullptr;
  const uint64_t hash = HashText(text);
  {
    std::shared_lock<RwSpinLock> lock(mutex_);
    if (AtomRecord* atom = FindLocked(text, hash)) {
      // The count cannot reach zero here: dropping the last reference needs the writer lock.
      AddRef(atom, holder);
      return atom;
    }
  }
  std::unique_lock<RwSpinLock> lock(mutex_);
  // Another thread may have added the same text between the two locks; without this second search
  // it would get two records.
  if (AtomRecord* atom = FindLocked(text, hash)) {
    AddRef(atom, holder);
    return atom;
  }
  AtomRecord* atom = nullptr;
  try {
    atom = arena_.Allocate();
    // With 1024 slots the 512th atom still fits (2 * 512 = 1024); the 513th doubles the table
    // first.
    if (2 * (size_ + 1) > slots_.size()) GrowLocked();
  } catch (const std::bad_alloc&) {
    // An arena that cannot reuse a record, or a table that cannot grow yet:
    // an atom can still be added as long as a record was had and one slot
    // stays empty (every probe ends at an empty slot).
  }
  if (atom == nullptr) return nullptr;
  if (size_ + 2 > slots_.size()) {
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
  atom->length = static_cast<uint32_t>(text.size());
  atom->hash = hash;
  atom->refs.store(1, std::memory_order_relaxed);
  atom->client_refs.store(0, std::memory_order_relaxed);
  if (holder == Holder::kClient && checked_) CountClientRef(atom);
  // Stored last with release order, so that a Find that sees the atom live also sees the fields
  // above.
  atom->check.store(kLiveAtom, std::memory_order_release);
  InsertLocked(atom);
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
  // Checked before `refs` is touched, so a refused release changes nothing.
  if (holder == Holder::kClient && checked_ && !DropClientRef(atom)) {
    return false;
  }
  int32_t refs = atom->refs.load(std::memory_order_relaxed);
  while (refs > 1) {
    if (atom->refs.compare_exchange_weak(refs, refs - 1,
                                         std::memory_order_acq_rel)) {
      return true;
    }
  }
  // Possibly the last reference: only under the writer lock, so that no
  // reader finds the atom while it goes.
  std::unique_lock<RwSpinLock> lock(mutex_);
  // Intern may have added a reference since the loop read 1. The count is then 2, drops to 1, and
  // the atom stays.
  if (atom->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    RemoveLocked(atom);
    atom->check.store(kDead, std::memory_order_release);
    DeleteText(atom->text);
    atom->text = nullptr;
    arena_.Free(atom);
  }
  return true;
}

AtomRecord* AtomTable::FindLocked(std::string_view text, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.atom == nullptr) return nullptr;
    if (slot.hash == hash && slot.atom->length == text.size() &&
        (text.empty() ||
         std::memcmp(slot.atom->text, text.data(), text.size()) == 0)) {
      return slot.atom;
    }
  }
}

void AtomTable::InsertLocked(AtomRecord* atom) {
  const size_t mask = slots_.size() - 1;
  size_t i = atom->hash & mask;
  while (slots_[i].atom != nullptr) i = (i + 1) & mask;
  slots_[i] = Slot{atom->hash, atom};
  ++size_;
}

void AtomTable::RemoveLocked(AtomRecord* atom) {
  const size_t mask = slots_.size() - 1;
  size_t hole = atom->hash & mask;
  while (slots_[hole].atom != atom) hole = (hole + 1) & mask;
  // Moves back each later atom of the run whose own slot is not between
  // the hole and it, so that every atom stays reachable from its own slot
  // without crossing an empty one.
  for (size_t i = (hole + 1) & mask; slots_[i].atom != nullptr;
       i = (i + 1) & mask) {
    const size_t home = slots_[i].hash & mask;
    // The second case is a run that wraps. With 8 slots, hole 6 and an atom at 1, home 7 stays,
    // but home 6 or 5 moves into the hole.
    const bool stays = hole <= i ? hole < home && home <= i
                                 : hole < home || home <= i;
    if (stays) continue;
    slots_[hole] = slots_[i];
    hole = i;
  }
  slots_[hole] = Slot();
  --size_;
}

void AtomTable::GrowLocked() {
  // Allocated before anything changes, so a bad_alloc leaves the old table usable.
  std::vector<Slot> slots(slots_.size() * 2);
  slots_.swap(slots);
  size_ = 0;
  for (const Slot& slot : slots) {
    if (slot.atom != nullptr) InsertLocked(slot.atom);
  }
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

}  // namespace qevhost
