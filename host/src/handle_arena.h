// Fixed-size handle records of one kind, in one reserved address range that
// stays mapped for the arena's whole life.
//
// A handle is the address of its record. Because records are never given
// back to the system allocator, checking a handle (is it inside the range, on
// a record boundary, below the high-water mark, and does its check value say
// "alive"?) never reads freed memory, however stale the handle.
//
// An arena of a checked broker keeps freed records in a first-in first-out
// quarantine before they are reused, and only for the same kind, so that a
// stale handle keeps pointing at a dead record for as long as possible; it
// hands records out under a short mutex. An arena of a fast broker has no
// quarantine: its records are the slots of a SlotSpace (slot_space.h), taken
// from and given back to the calling thread's own list, so that making and
// freeing a record costs about as much as a thread-local list operation. A
// free record's bytes 8 to 15 hold its link there.
//
// T is a plain record with a member `T* next_free`, constructed in place once
// when first handed out and then reused without destruction.
#ifndef QEVHOST_SRC_HANDLE_ARENA_H_
#define QEVHOST_SRC_HANDLE_ARENA_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>

#include "port.h"
#include "slot_space.h"

namespace qevhost {

template <class T>
class HandleArena {
 public:
  // Records freed but not yet reusable, in a checked arena.
  static constexpr size_t kQuarantine = 1024;

  // Address space is committed in steps of this many bytes as records are
  // first handed out.
  static constexpr size_t kCommitStep = size_t{1} << 20;

  // `checked`: with the quarantine (see above). `space_id`: the number of
  // a fast arena's space among its broker's (SlotSpace::Init).
  HandleArena(size_t capacity, bool checked, int space_id)
      : capacity_(std::min<size_t>(capacity, UINT32_MAX - SlotSpace::kBatch)),
        checked_(checked),
        base_(static_cast<char*>(port::ReserveRange(capacity_ * sizeof(T)))) {
    static_assert(sizeof(T) >= 16, "a free record holds its link at 8");
    if (base_ == nullptr) throw std::bad_alloc();
    if (!checked_) {
      space_.Init(space_id, base_, sizeof(T), capacity_, 8, kCommitStep,
                  [](void* slot) { new (slot) T(); });
    }
  }
  ~HandleArena() { port::ReleaseRange(base_, capacity_ * sizeof(T)); }
  HandleArena(const HandleArena&) = delete;
  HandleArena& operator=(const HandleArena&) = delete;

  // A record to fill, or null when the range is exhausted.
  T* Allocate() { return checked_ ? AllocateChecked() : AllocateFast(); }

  // Gives a dead record back; lock-free.
  void Free(T* record) {
    if (!checked_) {
      space_.Give(record);
      return;
    }
    T* head = returned_.load(std::memory_order_relaxed);
    do {
      record->next_free = head;
    } while (!returned_.compare_exchange_weak(head, record,
                                              std::memory_order_release,
                                              std::memory_order_relaxed));
  }

  // Free for a thread that is ending: a fast arena's record goes to the
  // shared free set (SlotSpace::GiveShared).
  void FreeShared(T* record) {
    if (checked_) {
      Free(record);
    } else {
      space_.GiveShared(record);
    }
  }

  // Records handed out and not freed, of a fast arena (SlotSpace::Live).
  int64_t LiveRecords() const { return checked_ ? 0 : space_.Live(); }

  // The space of a fast arena (for installing it), or null.
  SlotSpace* space() { return checked_ ? nullptr : &space_; }

  // Whether `p` is the address of a record handed out by this arena (alive
  // or dead). Never dereferences `p`.
  T* Find(const void* p) const {
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = reinterpret_cast<uintptr_t>(base_);
    if (address < base) return nullptr;
    uintptr_t offset = address - base;
    if (offset % sizeof(T) != 0) return nullptr;
    if (offset / sizeof(T) >= used()) return nullptr;
    return reinterpret_cast<T*>(base_ + offset);
  }

  // Calls f(record) for every record ever handed out, alive or dead (and, in
  // a fast arena, records that are being handed out right now, which read as
  // dead until they are filled).
  template <class F>
  void ForEach(F f) const {
    auto run = [&](size_t first, size_t count) {
      for (size_t i = first; i < first + count; ++i) {
        f(reinterpret_cast<T*>(base_ + i * sizeof(T)));
      }
    };
    if (checked_) {
      run(0, used());
    } else {
      space_.ForEachUsedRun(run);
    }
  }

 private:
  // Records below the high-water mark whose memory is committed, of a
  // checked arena.
  size_t used() const {
    const size_t high = high_water_.load(std::memory_order_acquire);
    const size_t committed =
        committed_.load(std::memory_order_acquire) / sizeof(T);
    return std::min(std::min(high, committed), capacity_);
  }

  T* AllocateChecked() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (T* r = returned_.exchange(nullptr, std::memory_order_acquire);
         r != nullptr;) {
      T* next = r->next_free;
      quarantine_.push_back(r);
      r = next;
    }
    if (quarantine_.size() > kQuarantine) return PopQuarantined();
    const size_t high = high_water_.load(std::memory_order_relaxed);
    if (high < capacity_ && CommitThrough((high + 1) * sizeof(T))) {
      T* record = new (base_ + high * sizeof(T)) T();
      high_water_.store(high + 1, std::memory_order_release);
      return record;
    }
    return quarantine_.empty() ? nullptr : PopQuarantined();
  }

  T* AllocateFast() { return static_cast<T*>(space_.Take()); }

  // Commits the range up to `end` bytes from the base; under mutex_ (checked
  // arenas).
  bool CommitThrough(size_t end) {
    const size_t committed = committed_.load(std::memory_order_relaxed);
    if (end <= committed) return true;
    size_t next = (end + kCommitStep - 1) / kCommitStep * kCommitStep;
    if (next > capacity_ * sizeof(T)) next = capacity_ * sizeof(T);
    if (!port::CommitRange(base_ + committed, next - committed)) {
      return false;
    }
    committed_.store(next, std::memory_order_release);
    return true;
  }

  T* PopQuarantined() {
    T* record = quarantine_.front();
    quarantine_.pop_front();
    return record;
  }

  const size_t capacity_;
  const bool checked_;
  char* const base_;
  std::atomic<size_t> high_water_{0};
  std::atomic<size_t> committed_{0};  // bytes from the base
  std::mutex mutex_;
  // Checked: records given back since the last Allocate, and the quarantine.
  std::atomic<T*> returned_{nullptr};
  std::deque<T*> quarantine_;
  // Fast: the records' slots.
  SlotSpace space_;
};

}  // namespace qevhost

#endif  // QEVHOST_SRC_HANDLE_ARENA_H_
