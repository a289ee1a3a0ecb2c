// The host's atom table, handle records and memory blocks under many threads
// at once, called through the broker's service procedures: atoms interned,
// referenced and released by every thread, the last release of an atom
// racing a new intern of its text, and records and blocks freed on one
// thread and reused on another. On both broker modes; the ThreadSanitizer
// build (QEV_TSAN=ON) proves the absence of data races, the others the
// answers and the counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_procs.h"
#include "qevhost/handles.h"
#include "support/host_test.h"
#include "support/run_together.h"

namespace {

constexpr int kThreads = 8;

class HostTablesTest
    : public HostTest,
      public ::testing::WithParamInterface<qevhost::BrokerMode> {
 protected:
  HostTablesTest() : HostTest(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(BothModes, HostTablesTest, kBothBrokerModes,
                         BrokerModeName);

using qev_test::RunTogether;

// A queue of handles from one thread to another.
template <class T>
class Handoff {
 public:
  void Put(T value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(value);
    }
    ready_.notify_one();
  }
  T Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return !items_.empty(); });
    T value = items_.front();
    items_.pop_front();
    return value;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
};

// Keys every thread uses, as records' keys are, and texts of each thread's
// own: interned, referenced and released many times over, some released on
// another thread than the one that interned them. Every intern of a text
// held meanwhile answers the same atom, and its text.
TEST_P(HostTablesTest, AtomsInternedReferencedAndReleasedEverywhere) {
  HostProcs p(broker());
  constexpr int kKeys = 16;
  constexpr int kRounds = 300;
  std::vector<qevhost::Atom> keys;
  for (int k = 0; k < kKeys; ++k) keys.emplace_back("key " + std::to_string(k));
  std::vector<Handoff<QEVAtom>> to(kThreads);
  std::atomic<int> wrong{0};
  RunTogether(kThreads, [&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      for (int k = 0; k < kKeys; ++k) {
        const std::string text = "key " + std::to_string(k);
        QEVAtom atom = p.string.NewStringAtom(text.c_str());
        if (atom != keys[k].get() ||
            std::strcmp(p.string.GetCString(atom), text.c_str()) != 0) {
          ++wrong;
        }
        p.string.AddRef(atom);
        p.string.DeleteStringAtom(atom);
        // Released by the next thread.
        to[(t + 1) % kThreads].Put(atom);
      }
      const std::string own =
          "thread " + std::to_string(t) + " text " + std::to_string(round % 7);
      QEVAtom first = p.string.NewStringAtom(own.c_str());
      QEVAtom second = p.string.NewStringAtom(own.c_str());
      if (first != second ||
          std::strcmp(p.string.GetCString(second), own.c_str()) != 0) {
        ++wrong;
      }
      p.string.DeleteStringAtom(first);
      p.string.DeleteStringAtom(second);
      for (int k = 0; k < kKeys; ++k) p.string.DeleteStringAtom(to[t].Take());
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  // Only the keys held here are alive.
  EXPECT_EQ(broker().live().atoms, kKeys);
}

// Texts that every thread interns and releases in the same order, each for
// one round only, so that no cache keeps them: the last release of an atom
// meets new interns of its text on other threads, which must get a live
// atom of that text that stays alive while they hold it.
TEST_P(HostTablesTest, LastReleaseRacesNewInternOfTheSameText) {
  HostProcs p(broker());
  constexpr int kRounds = 3000;
  std::atomic<int> wrong{0};
  RunTogether(kThreads, [&](int) {
    for (int round = 0; round < kRounds; ++round) {
      const std::string text = "race " + std::to_string(round);
      QEVAtom atom = p.string.NewStringAtom(text.c_str());
      QEVAtom again = p.string.NewStringAtom(text.c_str());
      if (atom == nullptr || atom != again) ++wrong;
      p.string.DeleteStringAtom(again);
      // Others release theirs meanwhile; this one still holds the text.
      std::this_thread::yield();
      if (std::strcmp(p.string.GetCString(atom), text.c_str()) != 0) ++wrong;
      p.string.DeleteStringAtom(atom);
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(broker().live().atoms, 0);
}

// Texts that every thread interns again and again, while each thread also
// releases texts of its own that nobody takes up again, so that released
// atoms keep leaving their threads' rings: an atom's removal meets new
// interns of its text on other threads, which must get a live atom of that
// text that stays alive while they hold it.
TEST_P(HostTablesTest, RemovalsOfReleasedAtomsRaceNewInternsOfTheirText) {
  HostProcs p(broker());
  constexpr int kRounds = 3000;
  constexpr int kShared = 16;
  constexpr int kOwnPerRound = 4;
  std::atomic<int> wrong{0};
  RunTogether(kThreads, [&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      const std::string text = "again " + std::to_string(round % kShared);
      QEVAtom atom = p.string.NewStringAtom(text.c_str());
      if (atom == nullptr) ++wrong;
      for (int i = 0; i < kOwnPerRound; ++i) {
        const std::string own = "thread " + std::to_string(t) + " once " +
                                std::to_string(round * kOwnPerRound + i);
        QEVAtom once = p.string.NewStringAtom(own.c_str());
        if (once == nullptr ||
            std::strcmp(p.string.GetCString(once), own.c_str()) != 0) {
          ++wrong;
        }
        p.string.DeleteStringAtom(once);
      }
      if (p.string.NewStringAtom(text.c_str()) != atom) ++wrong;
      p.string.DeleteStringAtom(atom);
      if (std::strcmp(p.string.GetCString(atom), text.c_str()) != 0) ++wrong;
      p.string.DeleteStringAtom(atom);
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(broker().live().atoms, 0);
}

// One thread makes containers and memory blocks and fills them; the next
// frees them; every thread does both, so records and blocks freed on one
// thread are made again on another. Each block keeps what its maker wrote
// until it is freed, and the counts come back to nothing.
TEST_P(HostTablesTest, RecordsFreedOnOneThreadAreReusedOnAnother) {
  HostProcs p(broker());
  constexpr int kRounds = 2000;
  qevhost::Atom impl("Impl");
  struct Made {
    QEVContainer container;
    unsigned char* block;
    size_t size;
    unsigned char pattern;
  };
  std::vector<Handoff<Made>> to(kThreads);
  std::atomic<int> destroyed{0};
  std::atomic<int> wrong{0};
  RunTogether(kThreads, [&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      Made made{nullptr, nullptr, static_cast<size_t>(8 + (round % 5) * 24),
                static_cast<unsigned char>(t * 31 + round)};
      if (p.container.NewFullContainer(
              &made.container, &destroyed, impl.get(),
              [](void* d) { ++*static_cast<std::atomic<int>*>(d); },
              impl.get(), 0, 0, 0) != nullptr ||
          p.container.AddRef(made.container) != 1) {
        ++wrong;
      }
      made.block = static_cast<unsigned char*>(
          p.memory.Alloc(static_cast<uint32_t>(made.size)));
      if (made.block == nullptr) {
        ++wrong;
      } else {
        std::memset(made.block, made.pattern, made.size);
      }
      to[(t + 1) % kThreads].Put(made);
      const Made other = to[t].Take();
      for (size_t i = 0; other.block != nullptr && i < other.size; ++i) {
        if (other.block[i] != other.pattern) {
          ++wrong;
          break;
        }
      }
      p.memory.Free(other.block);
      p.container.Release(other.container);
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(destroyed.load(), kThreads * kRounds);
  EXPECT_EQ(broker().live().containers, 0);
  EXPECT_EQ(broker().live().memory_blocks, 0);
}

// A fast broker gives each thread blocks from its own part of each pool,
// under a lock of that part's, whatever the block size (sizes that do not
// divide a page included): no page holds blocks of two threads.
class FastTablesTest : public HostTest {
 protected:
  FastTablesTest() : HostTest(qevhost::BrokerMode::kFast) {}
};

TEST_F(FastTablesTest, BlocksOfDifferentThreadsLieOnPagesApart) {
  if (sizeof(void*) != 8) {
    GTEST_SKIP() << "32-bit builds keep no memory pools: blocks come from "
                    "the process heap";
  }
  HostProcs p(broker());
  constexpr int kBlocks = 3000;
  for (uint32_t size : {8u, 24u, 40u, 104u, 200u}) {
    SCOPED_TRACE(size);
    std::vector<std::vector<void*>> blocks(kThreads);
    RunTogether(kThreads, [&](int t) {
      for (int i = 0; i < kBlocks; ++i) {
        blocks[t].push_back(p.memory.Alloc(size));
      }
    });
    constexpr uintptr_t kPage = 4096;
    std::vector<std::pair<uintptr_t, int>> pages;  // (page, thread)
    for (int t = 0; t < kThreads; ++t) {
      for (void* block : blocks[t]) {
        ASSERT_NE(block, nullptr);
        const uintptr_t first = reinterpret_cast<uintptr_t>(block) / kPage;
        const uintptr_t last =
            (reinterpret_cast<uintptr_t>(block) + size - 1) / kPage;
        for (uintptr_t page = first; page <= last; ++page) {
          pages.emplace_back(page, t);
        }
      }
    }
    std::sort(pages.begin(), pages.end());
    int shared = 0;
    for (size_t i = 1; i < pages.size(); ++i) {
      if (pages[i].first == pages[i - 1].first &&
          pages[i].second != pages[i - 1].second) {
        ++shared;
      }
    }
    EXPECT_EQ(shared, 0);
    for (const std::vector<void*>& of_thread : blocks) {
      for (void* block : of_thread) p.memory.Free(block);
    }
  }
  EXPECT_EQ(broker().live().memory_blocks, 0);
}

// Another thread that has used the broker's atoms and then waits until
// the object goes, so that the calling thread is not alone with the broker
// meanwhile.
class OtherThread {
 public:
  explicit OtherThread(const HostProcs& p)
      : thread_([this, &p] {
          p.string.DeleteStringAtom(p.string.NewStringAtom("other thread"));
          std::unique_lock<std::mutex> lock(mutex_);
          started_ = true;
          changed_.notify_all();
          changed_.wait(lock, [this] { return done_; });
        }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  ~OtherThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// Waits up to 10 s for `done()`: some platforms end a thread's
// thread-local objects only after join has returned (MinGW's), so a thread
// that was joined may still be ending for a moment.
template <class Done>
void WaitForThreadEnds(Done done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A fast broker lets released atoms wait for a while before it removes
// them, but only while other threads use the atoms too, and never more than
// a fixed number per thread: what a thread has released and not taken up
// again stops growing, and goes once the thread is alone.
TEST_F(FastTablesTest, ReleasedAtomsWaitBoundedAndGoOnceAThreadIsAlone) {
  HostProcs p(broker());
  int serial = 0;
  // Interns and releases `count` texts never used before.
  auto release_new = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const std::string text = "new " + std::to_string(serial++);
      p.string.DeleteStringAtom(p.string.NewStringAtom(text.c_str()));
    }
  };
  release_new(1);  // the thread's first use
  const int64_t empty = broker().pooled_bytes();
  QEVAtom held = p.string.NewStringAtom("held");
  const int64_t record = broker().pooled_bytes() - empty;
  p.string.DeleteStringAtom(held);
  ASSERT_GT(record, 0);
  // Atom records not given back to the shared pool: the thread keeps a few
  // free ones at hand, so a count near 0 means none waits.
  auto kept = [&] { return (broker().pooled_bytes() - empty) / record; };
  constexpr int kMany = 20000;
  // Alone, a thread removes what it releases at once.
  release_new(kMany);
  const int64_t alone = kept();
  EXPECT_LT(alone, kMany / 20);

  int64_t waiting, waiting_later;
  {
    OtherThread other(p);
    release_new(kMany);
    waiting = kept();
    release_new(kMany);
    waiting_later = kept();
  }
  // With another thread about, released atoms wait, but no more than a
  // part of them, and as many after twice the releases.
  EXPECT_GT(waiting, alone + kMany / 20);
  EXPECT_LT(waiting, kMany / 2);
  EXPECT_LT(waiting_later - waiting, waiting / 10);
  // Alone again: the next last release takes the waiting ones with it.
  WaitForThreadEnds([&] {
    release_new(1);
    return kept() <= alone + 1;
  });
  EXPECT_LE(kept(), alone + 1);
}

// A thread keeps some free records and blocks at hand, and atoms in its
// cache; when it ends they go back. Threads that come and go one after
// another leave the broker no fuller than the first one did.
TEST_F(FastTablesTest, ThreadsThatEndGiveBackWhatTheyKept) {
  HostProcs p(broker());
  qevhost::Atom impl("Impl");
  auto work = [&](int serial) {
    std::vector<QEVContainer> made(500);
    std::vector<void*> blocks(500);
    for (size_t i = 0; i < made.size(); ++i) {
      ASSERT_EQ(p.container.NewFullContainer(&made[i], nullptr, impl.get(),
                                             nullptr, impl.get(), 0, 0, 0),
                nullptr);
      p.container.AddRef(made[i]);
      blocks[i] = p.memory.Alloc(40);
      const std::string text =
          "thread " + std::to_string(serial) + " text " + std::to_string(i);
      // Met twice in a row: the thread's cache takes it.
      p.string.DeleteStringAtom(p.string.NewStringAtom(text.c_str()));
      p.string.DeleteStringAtom(p.string.NewStringAtom(text.c_str()));
    }
    for (size_t i = 0; i < made.size(); ++i) {
      p.container.Release(made[i]);
      p.memory.Free(blocks[i]);
    }
  };
  // Another thread stays about, so that the threads' rings are used too.
  OtherThread other(p);
  std::thread([&] { work(0); }).join();
  const int64_t after_one = broker().pooled_bytes();
  for (int serial = 1; serial <= 40; ++serial) {
    std::thread([&, serial] { work(serial); }).join();
  }
  WaitForThreadEnds([&] { return broker().pooled_bytes() <= after_one; });
  EXPECT_LE(broker().pooled_bytes(), after_one);
  EXPECT_EQ(broker().live().containers, 0);
  EXPECT_EQ(broker().live().memory_blocks, 0);
}

// A checked broker under many threads: every dead handle used is counted
// once, and an injected fault fails exactly the calls it says.
class CheckedTablesTest : public HostTest {};

TEST_F(CheckedTablesTest, DeadHandlesAndFaultsAreCountedExactly) {
  HostProcs p(broker());
  // Few enough frees that no record leaves the quarantine meanwhile.
  constexpr int kRounds = 40;
  qevhost::Atom impl("Impl");
  RunTogether(kThreads, [&](int) {
    for (int round = 0; round < kRounds; ++round) {
      QEVContainer c = nullptr;
      p.container.NewFullContainer(&c, nullptr, impl.get(), nullptr,
                                   impl.get(), 0, 0, 0);
      p.container.AddRef(c);
      p.container.Release(c);
      p.container.Release(c);  // dead now
    }
  });
  EXPECT_EQ(broker().dead_handle_uses(), kThreads * kRounds);
  ExpectDeadHandleUses(kThreads * kRounds);

  constexpr int kAtoms = 500;
  broker().FailFrom(qevhost::Facility::kAtom, kThreads * kAtoms / 2 + 1);
  std::atomic<int> refused{0};
  RunTogether(kThreads, [&](int t) {
    for (int i = 0; i < kAtoms; ++i) {
      const std::string text = "t" + std::to_string(t) + " " + std::to_string(i);
      QEVAtom atom = p.string.NewStringAtom(text.c_str());
      if (atom == nullptr) {
        ++refused;
      } else {
        p.string.DeleteStringAtom(atom);
      }
    }
  });
  EXPECT_EQ(refused.load(), kThreads * kAtoms / 2);
  EXPECT_EQ(broker().faults_injected(), kThreads * kAtoms / 2);
  broker().ClearFaults();
}

}  // namespace
