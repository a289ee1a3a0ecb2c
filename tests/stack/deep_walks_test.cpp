// Every recursive walk at the nesting limit, and one level past it, on a
// thread with the small stack that some hosts give their threads (the
// validation of dictionaries with callbacks on a larger one).
#include <ostream>
#include <string>

#include "support/deep_walks.h"
#include "support/module_test.h"
#include "support/stack_thread.h"

// The walk's name in test listings.
void PrintTo(const DeepWalk& walk, std::ostream* out) { *out << walk.name; }

namespace {

class DeepWalksTest : public ModuleTest,
                      public ::testing::WithParamInterface<DeepWalk> {};

TEST_P(DeepWalksTest, FitsASmallThreadStack) {
  const DeepWalk& walk = GetParam();
  std::string atTheLimit = "not run";
  std::string pastTheLimit = "not run";
  ASSERT_TRUE(RunOnThreadWithStack(walk.stackBytes, [&] {
    atTheLimit = walk.run(false);
    pastTheLimit = walk.run(true);
  }));
  EXPECT_EQ(atTheLimit, "");
  EXPECT_EQ(pastTheLimit, walk.pastTheLimit);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWalk, DeepWalksTest,
    ::testing::ValuesIn(kDeepWalks, kDeepWalks + kDeepWalkCount),
    [](const ::testing::TestParamInfo<DeepWalk>& info) {
      return std::string(info.param.name);
    });

}  // namespace
