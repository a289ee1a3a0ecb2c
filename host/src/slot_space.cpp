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
  int set = 0;              // the part of each space the thread takes from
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
// check.
thread_local ThreadSlots* t_slots = nullptr;

// Called first when an armed thread ends (SlotSpace::ArmThreadEnd).
void (*g_thread_end_hook)(void* context) = nullptr;

// Set once the process has begun to destroy its static objects: a thread
// that ends after that gives nothing back (g_mutex may be gone).
struct ProcessEnd {
  ~ProcessEnd() { ending.store(true, std::memory_order_relaxed); }
  std::atomic<bool> ending{false};
};
ProcessEnd g_process_end;

// What a thread's end gives back: made at the thread's first need and
// handed to port::AtThreadEnd, which calls EndThread with it. It is not a
// thread-local object with a destructor: with emulated thread-local
// storage (MinGW) such an object is freed before its destructor runs.
struct ThreadEnd {
  ThreadSlots* slots = nullptr;  // t_slots, once made
  void* hook_context = nullptr;  // not null: the hook runs with it
};
thread_local ThreadEnd* t_end = nullptr;

void EndThread(void* context) {
  auto* end = static_cast<ThreadEnd*>(context);
  if (g_process_end.ending.load(std::memory_order_relaxed)) return;
  if (end->hook_context != nullptr && g_thread_end_hook != nullptr) {
    g_thread_end_hook(end->hook_context);
  }
  if (end->slots != nullptr) {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      end->slots->RetireLocked();
    }
    delete end->slots;
  }
  delete end;
  if (port::kThreadLocalsAtThreadEnd) {
    t_slots = nullptr;
    t_end = nullptr;
  }
}

// The calling thread's end record, made at the first call; null when out of
// memory or when the system cannot run it at the thread's end.
ThreadEnd* EndOfThisThread() {
  if (t_end == nullptr) {
    auto* end = new (std::nothrow) ThreadEnd;
    if (end == nullptr) return nullptr;
    if (!port::AtThreadEnd(&EndThread, end)) {
      delete end;
      return nullptr;
    }
    t_end = end;
  }
  return t_end;
}

size_t Gcd(size_t a, size_t b) {
  while (b != 0) {
    const size_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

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
    ThreadEnd* end = EndOfThisThread();
    if (end == nullptr) return nullptr;
    t = new (std::nothrow) ThreadSlots;
    if (t == nullptr) return nullptr;
    t->set = g_next_set;
    g_next_set = (g_next_set + 1) % SlotSpace::kSets;
    end->slots = t;  // makes the thread's end give the lists back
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
        space->PushChain(list.head, last);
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
  // Each part starts on a boundary of kPartAlignment bytes, so that its
  // commits start on a page (the system refuses others) and no cache line
  // holds slots of two parts; a range too small for that is one part.
  const size_t unit = kPartAlignment / Gcd(slot_size, kPartAlignment);
  part_capacity_ = capacity / kSets / unit * unit;
  if (part_capacity_ == 0) part_capacity_ = std::max<size_t>(capacity, 1);
  for (int i = 0; i < kSets; ++i) {
    Part& part = parts_[i];
    part.first = std::min(capacity, i * part_capacity_);
    part.capacity = i + 1 < kSets
                        ? std::min(capacity - part.first, part_capacity_)
                        : capacity - part.first;
  }
}

void SlotSpace::SetThreadEndHook(void (*hook)(void* context)) {
  g_thread_end_hook = hook;
}

bool SlotSpace::ArmThreadEnd(void* context) {
  ThreadEnd* end = EndOfThisThread();
  if (end == nullptr) return false;
  end->hook_context = context;
  return true;
}

void SlotSpace::InstallSpaces(SlotSpace* const* spaces) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int id = 0; id < kMaxSpaces; ++id) {
    g_spaces[id] = spaces != nullptr ? spaces[id] : nullptr;
  }
  g_installed = spaces != nullptr;
  g_generation.fetch_add(1, std::memory_order_relaxed);
}

uint32_t SlotSpace::TakeFreeLocked(Part& part, char** first, char** last) {
  uint32_t count = 0;
  char* tail = nullptr;
  size_t top = part.lowest_word;
  while (count < kBatch && top < part.words.size()) {
    const uint64_t words = part.words[top];
    if (words == 0) {
      part.lowest_word = ++top;
      continue;
    }
    const size_t word = top * 64 + static_cast<size_t>(__builtin_ctzll(words));
    uint64_t bits = part.bits[word];
    while (bits != 0 && count < kBatch) {
      const size_t index =
          part.first + word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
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
    part.bits[word] = bits;
    if (bits == 0) part.words[top] &= ~(uint64_t{1} << (word % 64));
  }
  if (count != 0) {
    SetLink(tail, nullptr);
    *last = tail;
    part.free.store(part.free.load(std::memory_order_relaxed) - count,
                    std::memory_order_relaxed);
  }
  return count;
}

uint32_t SlotSpace::CutChainLocked(Part& part, char** first, char** last) {
  const size_t high = part.high_water.load(std::memory_order_relaxed);
  if (high >= part.capacity) return 0;
  const uint32_t count =
      static_cast<uint32_t>(std::min<size_t>(kBatch, part.capacity - high));
  // The free set covers every slot below the high water, so that giving a
  // slot back never needs memory.
  const size_t words = (high + count + 63) / 64;
  if (words > part.bits.size()) {
    try {
      part.bits.resize(words);
      part.words.resize((words + 63) / 64);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  char* start = base_ + part.first * slot_size_;
  const size_t end = (high + count) * slot_size_;
  const size_t committed = part.committed.load(std::memory_order_relaxed);
  if (end > committed) {
    const size_t next =
        std::min((end + commit_step_ - 1) / commit_step_ * commit_step_,
                 part.capacity * slot_size_);
    if (!port::CommitRange(start + committed, next - committed)) return 0;
    part.committed.store(next, std::memory_order_release);
  }
  char* head = start + high * slot_size_;
  for (uint32_t i = 0; i < count; ++i) {
    char* slot = head + i * slot_size_;
    if (construct_ != nullptr) construct_(slot);
    SetLink(slot, i + 1 < count ? slot + slot_size_ : nullptr);
  }
  part.high_water.store(high + count, std::memory_order_release);
  *first = head;
  *last = head + (count - 1) * slot_size_;
  return count;
}

uint32_t SlotSpace::TakeChain(int part, char** first, char** last) {
  {
    Part& own = parts_[part];
    std::lock_guard<std::mutex> lock(own.mutex);
    const uint32_t count = TakeFreeLocked(own, first, last);
    if (count != 0) return count;
    if (const uint32_t cut = CutChainLocked(own, first, last)) return cut;
  }
  // The thread's part is used up: another's free slots, or its range.
  for (int i = 1; i < kSets; ++i) {
    Part& other = parts_[(part + i) % kSets];
    if (other.free.load(std::memory_order_relaxed) == 0 &&
        other.high_water.load(std::memory_order_relaxed) >= other.capacity) {
      continue;
    }
    std::lock_guard<std::mutex> lock(other.mutex);
    const uint32_t count = TakeFreeLocked(other, first, last);
    if (count != 0) return count;
    if (const uint32_t cut = CutChainLocked(other, first, last)) return cut;
  }
  return 0;
}

void SlotSpace::PushChain(char* first, char* last) {
  // Runs of slots of one part at a time, each under its part's mutex; a
  // thread's chain is mostly of its own part.
  for (char* slot = first;;) {
    Part& part = parts_[PartOf(slot)];
    const char* start = base_ + part.first * slot_size_;
    const char* end = start + part.capacity * slot_size_;
    std::lock_guard<std::mutex> lock(part.mutex);
    size_t count = 0;
    bool done = false;
    while (start <= slot && slot < end) {
      const size_t index = static_cast<size_t>(slot - start) / slot_size_;
      const size_t word = index / 64;
      part.bits[word] |= uint64_t{1} << (index % 64);
      part.words[word / 64] |= uint64_t{1} << (word % 64);
      part.lowest_word = std::min(part.lowest_word, word / 64);
      ++count;
      if (slot == last) {
        done = true;
        break;
      }
      slot = Link(slot);
    }
    part.free.store(part.free.load(std::memory_order_relaxed) + count,
                    std::memory_order_relaxed);
    if (done) return;
  }
}

void SlotSpace::GiveShared(void* p) {
  char* slot = static_cast<char*>(p);
  PushChain(slot, slot);
  retired_.fetch_sub(1, std::memory_order_relaxed);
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
    if (count > 1) PushChain(Link(first), last);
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
    PushChain(first, last);
  }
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
