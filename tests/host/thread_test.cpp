// Containers, atoms and the registry used from many threads at once.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host_procs.h"
#include "qevhost/handles.h"
#include "support/host_test.h"

namespace {

// On both modes: a fast broker's lock-free paths and per-thread lists need
// the same guarantees.
class ThreadTest : public HostTest,
                   public ::testing::WithParamInterface<qevhost::BrokerMode> {
 protected:
  // HostTest gets the broker mode from the test parameter, so each TEST_P body below runs once for
  // each mode in kBothBrokerModes.
  ThreadTest() : HostTest(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(BothModes, ThreadTest, kBothBrokerModes,
                         BrokerModeName);

// Has to stay even: the registry test splits the threads into equal halves and counts on kThreads
// / 2 of them writing.
constexpr int kThreads = 8;
// Has to stay a multiple of 8, so that a registry writer's last round unregisters its interface,
// and at least 10, so that the atom test has a last round in which to fill `seen`.
constexpr int kRounds = 2000;

TEST_P(ThreadTest, SharedContainerCountsStayExact) {
  HostProcs p(broker());
  // Atomic because the destructor runs on whichever thread drops the last reference.
  std::atomic<int> destroyed{0};
  qevhost::Atom impl("Impl");
  QEVContainer shared = nullptr;
  ASSERT_EQ(p.container.NewFullContainer(
                &shared, &destroyed, impl.get(),
                [](void* d) { ++*static_cast<std::atomic<int>*>(d); },
                impl.get(), 0, 0, 0),
            nullptr);
  // An answer of 1 shows that a new container starts with no reference. This one is the test's own
  // and keeps `shared` alive while the threads run.
  ASSERT_EQ(p.container.AddRef(shared), 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        // The test's reference is there throughout, so with the thread's own added the count is at
        // least 2, whatever the other threads do.
        EXPECT_GT(p.container.AddRef(shared), 1);
        // Containers of each thread's own, made and destroyed.
        QEVContainer own = nullptr;
        p.container.NewFullContainer(&own, nullptr, impl.get(), nullptr,
                                     impl.get(), 0, 0, 0);
        p.container.AddRef(own);
        p.container.Release(own);
        p.container.Release(shared);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The threads' 8 * 2000 pairs of AddRef and Release cancel out. One lost update would leave a
  // count other than 1, or destroy the container early.
  EXPECT_EQ(qevhost::RefCount(shared), 1);
  EXPECT_EQ(destroyed.load(), 0);
  p.container.Release(shared);
  EXPECT_EQ(destroyed.load(), 1);
}

void QEV_CALL RowProc() {}

TEST_P(ThreadTest, RegistryServesLookupsWhileInterfacesComeAndGo) {
  QEVLookupProc lookup = broker().lookup();
  auto bootstrap = [&](const char* name) {
    return lookup(QEV_BOOTSTRAP_INTERFACE, name, name);
  };
  auto reg = reinterpret_cast<QEVRegisterProcAddressProc>(
      bootstrap("QEVRegisterProcAddress"));
  auto unreg = reinterpret_cast<QEVUnregisterInterfaceProc>(
      bootstrap("QEVUnregisterInterface"));
  const QEVProc proc = reinterpret_cast<QEVProc>(&RowProc);
  // Read before the threads start, so that the check at the end measures just the unregistrations
  // made here.
  const uint32_t start = broker().unregister_count();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the new thread runs.
    threads.emplace_back([&, t] {
      const std::string iface = "Iface" + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        if (t % 2 == 1) {
          // Readers: the host's rows stay found whatever else changes.
          if (lookup(QEV_MEMORY_INTERFACE, "Alloc", "QEVMemAllocProc") ==
              nullptr) {
            ++wrong;
          }
          continue;
        }
        const std::string method = "M" + std::to_string(i % 8);
        // Threads 0, 2, 4 and 6 write, each to an interface of its own name, so no other thread
        // can remove the row between the registration and the lookup.
        if (reg(iface.c_str(), method.c_str(), "P", proc) == 0 ||
            lookup(iface.c_str(), method.c_str(), "P") != proc) {
          ++wrong;
        }
        // Rounds 7, 15 and so on up to 1999 drop the interface with its eight methods, M0 to M7.
        if (i % 8 == 7) unreg(iface.c_str());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // 8 / 2 writers times 2000 / 8 removals: 4 * 250 = 1000.
  const uint32_t unregistrations = kThreads / 2 * (kRounds / 8);
  EXPECT_EQ(broker().unregister_count(), start + unregistrations);
  EXPECT_TRUE(broker().ClientInterfaces().empty());
}

TEST_P(ThreadTest, AtomsInternedConcurrentlyAreOneAtomPerText) {
  HostProcs p(broker());
  constexpr int kTexts = 64;
  // Sized before the threads start. Each thread writes to its own row, so the rows need no lock.
  std::vector<std::vector<QEVAtom>> seen(kThreads,
                                         std::vector<QEVAtom>(kTexts));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds / 10; ++round) {
        for (int i = 0; i < kTexts; ++i) {
          const std::string text = "text " + std::to_string(i);
          QEVAtom atom = p.string.NewStringAtom(text.c_str());
          // Keep the last round's atoms; drop the others again at once, so
          // that atoms die and are re-created while others look them up.
          if (round + 1 == kRounds / 10) {
            seen[t][i] = atom;
          } else {
            p.string.DeleteStringAtom(atom);
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Eight threads hold each text by now, yet 64 atoms must be live: a text interned twice in a
  // race would push the count higher.
  EXPECT_EQ(broker().live().atoms, kTexts);
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = "text " + std::to_string(i);
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(seen[t][i], seen[0][i]);
      EXPECT_EQ(p.string.GetCString(seen[t][i]),
                p.string.GetCString(seen[0][i]));
    }
    EXPECT_EQ(p.string.GetCString(seen[0][i]), text);
    // Drops the threads' references to this text after its last check, since GetCString needs a
    // live atom.
    for (int t = 0; t < kThreads; ++t) p.string.DeleteStringAtom(seen[t][i]);
  }
}

}  // namespace
