// Starting several test threads at the same moment, so that they meet on
// whatever they share.
#ifndef QEV_TESTS_SUPPORT_RUN_TOGETHER_H_
#define QEV_TESTS_SUPPORT_RUN_TOGETHER_H_

#include <atomic>
#include <thread>
#include <vector>

namespace qev_test {

// Starts `count` threads running body(index), lets them all begin once the
// last one is up, and joins them.
template <class Body>
void RunTogether(int count, Body body) {
  std::atomic<int> waiting{count};
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      body(t);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace qev_test

#endif  // QEV_TESTS_SUPPORT_RUN_TOGETHER_H_
