#include "slot_space.h"

#include <algorithm>
#include <new>

#include "port.h"

namespace qevhost {

// A thread's free lists and net counts, one of each per space of the
// installed broker. Made on the thread's first use of a fast broker and
// kept until the thread ends.
struct ThreadSlots {
  struct List {
    char* head = nullptr;  // first slot, linked through the slots
    uint32_t count = 0;
  };

  ThreadSlots() {
    for (auto& n : net) n.store(0, std::memory_order_relaxed);
  }

  // Drops lists and counts of a broker that is gone and joins the spaces
  // installed now, under g_mutex.
  void AdoptLocked();
  // The thread ends: gives the lists back to the installed spaces, under
  // g_mutex.
  void RetireLocked();

  uint64_t generation = 0;  // of the spaces the lists belong to
  int set = 0;              // the shared free set the thread uses
  List lists[SlotSpace::kMaxSpaces];
  // Slots taken minus slots given, written by this thread only.
  std::atomic<int64_t> net[SlotSpace::kMaxSpaces];
  ThreadSlots* prev = nullptr;
  ThreadSlots* next = nullptr;
};

namespace {

// The installed spaces, the threads that hold lists for them, and the
// generation that tells a thread whether its lists are of those spaces.
std::mutex g_mutex;
ThreadSlots* g_threads = nullptr;
SlotSpace* g_spaces[SlotSpace::kMaxSpaces] = {};
bool g_installed = false;
std::atomic<uint64_t> g_generation{1};
int g_next_set = 0;  // under g_mutex

// A plain pointer, so that reaching it needs no per-access initialisation
// check; the object with the destructor is touched once per thread.
thread_local ThreadSlots* t_slots = nullptr;

struct ThreadEnd {
  bool armed = false;
  ~ThreadEnd() {
    if (t_slots == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      t_slots->RetireLocked();
    }
    delete t_slots;
    t_slots = nullptr;
  }
};
thread_local ThreadEnd t_end;

void Bump(std::atomic<int64_t>& counter, int64_t delta) {
  counter.store(counter.load(std::memory_order_relaxed) + delta,
                std::memory_order_relaxed);
}

// The calling thread's lists if they are for the installed spaces and
// `space` is one of them; null otherwise.
ThreadSlots* ListsFor(const SlotSpace* space, int id) {
  ThreadSlots* t = t_slots;
  if (t != nullptr &&
      t->generation == g_generation.load(std::memory_order_relaxed)) {
    return t;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_installed || g_spaces[id] != space) return nullptr;
  if (t == nullptr) {
    t = new (std::nothrow) ThreadSlots;
    if (t == nullptr) return nullptr;
    t->set = g_next_set;
    g_next_set = (g_next_set + 1) % SlotSpace::kSets;
    t_end.armed = true;  // makes the thread's end give the lists back
    t_slots = t;
  }
  t->AdoptLocked();
  return t;
}

}  // namespace

void ThreadSlots::AdoptLocked() {
  const bool joined = prev != nullptr || g_threads == this;
  if (!joined) {
    next = g_threads;
    if (g_threads != nullptr) g_threads->prev = this;
    g_threads = this;
  }
  for (int id = 0; id < SlotSpace::kMaxSpaces; ++id) {
    lists[id] = List();
    net[id].store(0, std::memory_order_relaxed);
  }
  generation = g_generation.load(std::memory_order_relaxed);
}

void ThreadSlots::RetireLocked() {
  if (g_installed &&
      generation == g_generation.load(std::memory_order_relaxed)) {
    for (int id = 0; id < SlotSpace::kMaxSpaces; ++id) {
      SlotSpace* space = g_spaces[id];
      if (space == nullptr) continue;
      List& list = lists[id];
      if (list.count > 0) {
        char* last = list.head;
        for (uint32_t i = 1; i < list.count; ++i) last = space->Link(last);
        space->PushChain(set, list.head, last);
      }
      space->retired_.fetch_add(net[id].load(std::memory_order_relaxed),
                                std::memory_order_relaxed);
    }
  }
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  if (g_threads == this) g_threads = next;
  prev = next = nullptr;
}

void SlotSpace::Init(int id, char* base, size_t slot_size, size_t capacity,
                     size_t link_offset, size_t commit_step,
                     void (*construct)(void*)) {
  id_ = id;
  base_ = base;
  slot_size_ = slot_size;
  capacity_ = capacity;
  link_offset_ = link_offset;
  commit_step_ = commit_step;
  construct_ = construct;
}

void SlotSpace::InstallSpaces(SlotSpace* const* spaces) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int id = 0; id < kMaxSpaces; ++id) {
    g_spaces[id] = spaces != nullptr ? spaces[id] : nullptr;
  }
  g_installed = spaces != nullptr;
  g_generation.fetch_add(1, std::memory_order_relaxed);
}

size_t SlotSpace::Reachable() const {
  const size_t high = high_water_.load(std::memory_order_acquire);
  const size_t committed =
      committed_.load(std::memory_order_acquire) / slot_size_;
  return std::min({high, committed, capacity_});
}

size_t SlotSpace::Used() const { return Reachable(); }

uint32_t SlotSpace::TakeFreeLocked(FreeSet& set, char** first, char** last) {
  uint32_t count = 0;
  char* tail = nullptr;
  size_t top = set.lowest_word;
  while (count < kBatch && top < set.words.size()) {
    const uint64_t words = set.words[top];
    if (words == 0) {
      set.lowest_word = ++top;
      continue;
    }
    const size_t word = top * 64 + static_cast<size_t>(__builtin_ctzll(words));
    uint64_t bits = set.bits[word];
    while (bits != 0 && count < kBatch) {
      const size_t index =
          word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
      char* slot = base_ + index * slot_size_;
      if (tail == nullptr) {
        *first = slot;
      } else {
        SetLink(tail, slot);
      }
      tail = slot;
      ++count;
    }
    set.bits[word] = bits;
    if (bits == 0) set.words[top] &= ~(uint64_t{1} << (word % 64));
  }
  if (count != 0) {
    SetLink(tail, nullptr);
    *last = tail;
    set.count.store(set.count.load(std::memory_order_relaxed) - count,
                    std::memory_order_relaxed);
  }
  return count;
}

uint32_t SlotSpace::CutChainLocked(char** first, char** last) {
  const size_t index = high_water_.load(std::memory_order_relaxed);
  if (index >= capacity_) return 0;
  const uint32_t count =
      static_cast<uint32_t>(std::min<size_t>(kBatch, capacity_ - index));
  // Every free set covers every slot below the high water, so that giving
  // a slot back never needs memory.
  const size_t words = (index + count + 63) / 64;
  for (FreeSet& set : sets_) {
    std::lock_guard<std::mutex> lock(set.mutex);
    if (words <= set.bits.size()) continue;
    try {
      // Grown by half again, so that the copies stay linear in the slots.
      const size_t grown = std::max(words, set.bits.size() * 3 / 2);
      set.words.resize((grown + 63) / 64);
      set.bits.resize(grown);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  const size_t end = (index + count) * slot_size_;
  const size_t committed = committed_.load(std::memory_order_relaxed);
  if (end > committed) {
    const size_t next =
        std::min((end + commit_step_ - 1) / commit_step_ * commit_step_,
                 capacity_ * slot_size_);
    if (!port::CommitRange(base_ + committed, next - committed)) return 0;
    committed_.store(next, std::memory_order_release);
  }
  char* head = base_ + index * slot_size_;
  for (uint32_t i = 0; i < count; ++i) {
    char* slot = head + i * slot_size_;
    if (construct_ != nullptr) construct_(slot);
    SetLink(slot, i + 1 < count ? slot + slot_size_ : nullptr);
  }
  high_water_.store(index + count, std::memory_order_release);
  *first = head;
  *last = head + (count - 1) * slot_size_;
  return count;
}

uint32_t SlotSpace::TakeChain(int set, char** first, char** last) {
  for (int i = 0; i < kSets; ++i) {
    FreeSet& from = sets_[(set + i) % kSets];
    if (i > 0 && from.count.load(std::memory_order_relaxed) == 0) continue;
    std::lock_guard<std::mutex> lock(from.mutex);
    const uint32_t count = TakeFreeLocked(from, first, last);
    if (count != 0) return count;
  }
  std::lock_guard<std::mutex> lock(cut_mutex_);
  return CutChainLocked(first, last);
}

void SlotSpace::PushChain(int set, char* first, char* last) {
  FreeSet& to = sets_[set];
  std::lock_guard<std::mutex> lock(to.mutex);
  size_t count = 0;
  for (char* slot = first;; slot = Link(slot)) {
    const size_t index = static_cast<size_t>(slot - base_) / slot_size_;
    const size_t word = index / 64;
    to.bits[word] |= uint64_t{1} << (index % 64);
    to.words[word / 64] |= uint64_t{1} << (word % 64);
    to.lowest_word = std::min(to.lowest_word, word / 64);
    ++count;
    if (slot == last) break;
  }
  to.count.store(to.count.load(std::memory_order_relaxed) + count,
                 std::memory_order_relaxed);
}

void* SlotSpace::Take() {
  ThreadSlots* t = ListsFor(this, id_);
  if (t == nullptr) {
    // Not a space of the installed broker (it is being made or torn down),
    // or no memory for the thread's lists: straight from the free set,
    // and counted as retired.
    char *first, *last;
    const uint32_t count = TakeChain(0, &first, &last);
    if (count == 0) return nullptr;
    if (count > 1) PushChain(0, Link(first), last);
    retired_.fetch_add(1, std::memory_order_relaxed);
    return first;
  }
  ThreadSlots::List& list = t->lists[id_];
  if (list.count == 0) {
    char* last;
    list.count = TakeChain(t->set, &list.head, &last);
    if (list.count == 0) return nullptr;
  }
  char* slot = list.head;
  list.head = Link(slot);
  --list.count;
  Bump(t->net[id_], 1);
  return slot;
}

void SlotSpace::Give(void* p) {
  char* slot = static_cast<char*>(p);
  ThreadSlots* t = ListsFor(this, id_);
  if (t == nullptr) {
    GiveShared(slot);
    return;
  }
  ThreadSlots::List& list = t->lists[id_];
  SetLink(slot, list.count > 0 ? list.head : nullptr);
  list.head = slot;
  ++list.count;
  Bump(t->net[id_], -1);
  if (list.count >= 2 * kBatch) {
    char* first = list.head;
    char* last = first;
    for (uint32_t i = 1; i < kBatch; ++i) last = Link(last);
    list.head = Link(last);
    list.count -= kBatch;
    PushChain(t->set, first, last);
  }
}

void SlotSpace::GiveShared(void* p) {
  char* slot = static_cast<char*>(p);
  PushChain(0, slot, slot);
  retired_.fetch_sub(1, std::memory_order_relaxed);
}

int64_t SlotSpace::Live() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  int64_t live = retired_.load(std::memory_order_relaxed);
  const uint64_t generation = g_generation.load(std::memory_order_relaxed);
  if (g_installed && g_spaces[id_] == this) {
    for (const ThreadSlots* t = g_threads; t != nullptr; t = t->next) {
      if (t->generation == generation) {
        live += t->net[id_].load(std::memory_order_relaxed);
      }
    }
  }
  return live;
}

}  // namespace qevhost
