// Fixed-size handle records of one kind, in one reserved address range that
// stays mapped for the arena's whole life.
//
// A handle is the address of its record. Because records are never given
// back to the system allocator, checking a handle (is it inside the range, on
// a record boundary, below the high-water mark, and does its check value say
// "alive"?) never reads freed memory, however stale the handle. Freed records
// wait in a first-in first-out quarantine before they are reused, and only
// for the same kind, so that a stale handle keeps pointing at a dead record
// for as long as possible.
//
// T is a plain record with a member `T* next_free`, constructed in place once
// when first handed out and then reused without destruction.
#ifndef QEVHOST_SRC_HANDLE_ARENA_H_
#define QEVHOST_SRC_HANDLE_ARENA_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>

#include "port.h"

namespace qevhost {

template <class T>
class HandleArena {
 public:
  // Records freed but not yet reusable.
  static constexpr size_t kQuarantine = 1024;

  // Address space is committed in steps of this many bytes as records are
  // first handed out.
  static constexpr size_t kCommitStep = size_t{1} << 20;

  explicit HandleArena(size_t capacity)
      : capacity_(capacity),
        base_(static_cast<char*>(port::ReserveRange(capacity * sizeof(T)))) {
    if (base_ == nullptr) throw std::bad_alloc();
  }
  ~HandleArena() { port::ReleaseRange(base_, capacity_ * sizeof(T)); }
  HandleArena(const HandleArena&) = delete;
  HandleArena& operator=(const HandleArena&) = delete;

  // A record to fill, or null when the range is exhausted.
  T* Allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (T* r = returned_.exchange(nullptr, std::memory_order_acquire);
         r != nullptr;) {
      T* next = r->next_free;
      quarantine_.push_back(r);
      r = next;
    }
    if (quarantine_.size() > kQuarantine) return PopQuarantined();
    size_t used = high_water_.load(std::memory_order_relaxed);
    if (used < capacity_ && CommitThrough((used + 1) * sizeof(T))) {
      T* record = new (base_ + used * sizeof(T)) T();
      high_water_.store(used + 1, std::memory_order_release);
      return record;
    }
    return quarantine_.empty() ? nullptr : PopQuarantined();
  }

  // Gives a dead record back; lock-free.
  void Free(T* record) {
    T* head = returned_.load(std::memory_order_relaxed);
    do {
      record->next_free = head;
    } while (!returned_.compare_exchange_weak(
        head, record, std::memory_order_release, std::memory_order_relaxed));
  }

  // Whether `p` is the address of a record handed out by this arena (alive
  // or dead). Never dereferences `p`.
  T* Find(const void* p) const {
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = reinterpret_cast<uintptr_t>(base_);
    if (address < base) return nullptr;
    uintptr_t offset = address - base;
    if (offset % sizeof(T) != 0) return nullptr;
    if (offset / sizeof(T) >= high_water_.load(std::memory_order_acquire)) {
      return nullptr;
    }
    return reinterpret_cast<T*>(base_ + offset);
  }

  // Calls f(record) for every record ever handed out, alive or dead.
  template <class F>
  void ForEach(F f) {
    size_t used = high_water_.load(std::memory_order_acquire);
    for (size_t i = 0; i < used; ++i) {
      f(reinterpret_cast<T*>(base_ + i * sizeof(T)));
    }
  }

 private:
  // Commits the range up to `end` bytes from the base.
  bool CommitThrough(size_t end) {
    if (end <= committed_) return true;
    size_t next = (end + kCommitStep - 1) / kCommitStep * kCommitStep;
    if (next > capacity_ * sizeof(T)) next = capacity_ * sizeof(T);
    if (!port::CommitRange(base_ + committed_, next - committed_)) {
      return false;
    }
    committed_ = next;
    return true;
  }

  T* PopQuarantined() {
    T* record = quarantine_.front();
    quarantine_.pop_front();
    return record;
  }

  const size_t capacity_;
  char* const base_;
  std::atomic<size_t> high_water_{0};
  std::atomic<T*> returned_{nullptr};
  std::mutex mutex_;
  size_t committed_ = 0;  // bytes from the base, under mutex_
  std::deque<T*> quarantine_;
};

}  // namespace qevhost

#endif  // QEVHOST_SRC_HANDLE_ARENA_H_
