// The interned string atoms: one record per distinct text, found through an
// open-addressed hash table (linear probing, at most half full) whose slots
// hold each atom's hash beside its record, so that a probe reads the records
// of matching hashes only. Lookups of existing atoms share a reader lock; adding
// an atom and removing the last reference of one take the writer lock, so an
// atom is never found while it is being removed. References other than the
// last are dropped without a lock.
#ifndef QEVHOST_SRC_ATOM_TABLE_H_
#define QEVHOST_SRC_ATOM_TABLE_H_

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "handle_arena.h"
#include "records.h"
#include "rw_spin_lock.h"

namespace qevhost {

// Who takes or drops a reference: a client outside the host (counted as live)
// or the host itself (errors, containers and streams keeping their names).
enum class Holder { kClient, kHost };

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
  AtomRecord* FindLocked(std::string_view text, uint64_t hash) const;
  void InsertLocked(AtomRecord* atom);
  void RemoveLocked(AtomRecord* atom);
  void GrowLocked();
  void CountClientRef(AtomRecord* atom);
  bool DropClientRef(AtomRecord* atom);

  const bool checked_;
  HandleArena<AtomRecord> arena_;
  mutable RwSpinLock mutex_;
  struct Slot {
    uint64_t hash = 0;
    AtomRecord* atom = nullptr;  // null: empty
  };
  std::vector<Slot> slots_;  // a power of two of them
  size_t size_ = 0;           // atoms in slots_
  std::atomic<int64_t> client_held_{0};
};

}  // namespace qevhost

#endif  // QEVHOST_SRC_ATOM_TABLE_H_
