// Containers and atoms used from many threads at once.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host_procs.h"
#include "qevhost/handles.h"
#include "support/host_test.h"

namespace {

using ThreadTest = HostTest;

constexpr int kThreads = 8;
constexpr int kRounds = 2000;

TEST_F(ThreadTest, SharedContainerCountsStayExact) {
  HostProcs p(broker());
  std::atomic<int> destroyed{0};
  qevhost::Atom impl("Impl");
  QEVContainer shared = nullptr;
  ASSERT_EQ(p.container.NewFullContainer(
                &shared, &destroyed, impl.get(),
                [](void* d) { ++*static_cast<std::atomic<int>*>(d); },
                impl.get(), 0, 0, 0),
            nullptr);
  ASSERT_EQ(p.container.AddRef(shared), 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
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
  EXPECT_EQ(qevhost::RefCount(shared), 1);
  EXPECT_EQ(destroyed.load(), 0);
  p.container.Release(shared);
  EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(ThreadTest, AtomsInternedConcurrentlyAreOneAtomPerText) {
  HostProcs p(broker());
  constexpr int kTexts = 64;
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
  EXPECT_EQ(broker().live().atoms, kTexts);
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = "text " + std::to_string(i);
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(seen[t][i], seen[0][i]);
      EXPECT_EQ(p.string.GetCString(seen[t][i]),
                p.string.GetCString(seen[0][i]));
    }
    EXPECT_EQ(p.string.GetCString(seen[0][i]), text);
    for (int t = 0; t < kThreads; ++t) p.string.DeleteStringAtom(seen[t][i]);
  }
}

}  // namespace
