// Two locks for short critical sections, whose waiters spin briefly and then
// yield the processor.
//
// RwSpinLock: a reader-writer lock: taking and dropping it
// shared is one atomic operation each, inline, with no system call. A writer
// announces itself first, so that a stream of readers cannot starve it;
// readers that meet a writer step back and wait. Waiters spin briefly, then
// yield the processor. Meets the SharedMutex requirements (std::shared_lock
// and std::unique_lock work with it).
#ifndef QEVHOST_SRC_SPIN_LOCK_H_
#define QEVHOST_SRC_SPIN_LOCK_H_

#include <atomic>
#include <cstdint>
#include <thread>

namespace qevhost {

class RwSpinLock {
 public:
  void lock_shared() {
    for (;;) {
      if ((state_.fetch_add(1, std::memory_order_acquire) & kWriter) == 0) {
        return;
      }
      state_.fetch_sub(1, std::memory_order_relaxed);
      WaitWhile([&] {
        return (state_.load(std::memory_order_relaxed) & kWriter) != 0;
      });
    }
  }
  void unlock_shared() { state_.fetch_sub(1, std::memory_order_release); }

  void lock() {
    WaitWhile([&] {
      return (state_.fetch_or(kWriter, std::memory_order_acquire) & kWriter) !=
             0;
    });
    WaitWhile([&] {
      return (state_.load(std::memory_order_acquire) & ~kWriter) != 0;
    });
  }
  void unlock() { state_.fetch_and(~kWriter, std::memory_order_release); }

 private:
  static constexpr uint32_t kWriter = 0x80000000u;

  template <class Busy>
  static void WaitWhile(Busy busy) {
    for (int spins = 0; busy(); ++spins) {
      if (spins >= 64) std::this_thread::yield();
    }
  }

  std::atomic<uint32_t> state_{0};
};

// SpinLock: an exclusive lock: taking it is one exchange, dropping it one
// store, so that an uncontended section costs a single atomic operation.
// Meets the Mutex requirements (std::lock_guard works with it).
class SpinLock {
 public:
  void lock() {
    for (int spins = 0; held_.exchange(true, std::memory_order_acquire);) {
      // Waits reading, so that the holder keeps the line meanwhile.
      while (held_.load(std::memory_order_relaxed)) {
        if (++spins >= 64) std::this_thread::yield();
      }
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

}  // namespace qevhost

#endif  // QEVHOST_SRC_SPIN_LOCK_H_
