// Loading a module file and resolving its exports.
#include <string>

#include "qevhost/module.h"
#include "support/host_test.h"

namespace {

using ModuleLoadingTest = HostTest;

TEST_F(ModuleLoadingTest, AMissingFileIsRefusedWithTheLoadersReason) {
  qevhost::Module module;
  const std::string path = ::testing::TempDir() + "no_such_module.so";
  EXPECT_FALSE(module.Load(path));
  EXPECT_FALSE(module.loaded());
  EXPECT_NE(module.error().find("no_such_module.so"), std::string::npos)
      << module.error();
  EXPECT_TRUE(module.Unload()) << "nothing to unload";
  // Without a module the exports are not called.
  EXPECT_EQ(module.Version(), 0u);
  EXPECT_FALSE(module.Initialize(broker()));
  EXPECT_EQ(module.error(), "no module is loaded");
  module.Terminate();
}

TEST_F(ModuleLoadingTest, ALibraryWithoutTheExportsIsRefused) {
  qevhost::Module module;
  // Any shared object of the system lacks the three exports.
#if defined(_WIN32)
  EXPECT_FALSE(module.Load("kernel32.dll"));
#else
  EXPECT_FALSE(module.Load("libm.so.6"));
#endif
  EXPECT_FALSE(module.loaded());
  EXPECT_NE(module.error().find("QEVUtilsGetVersion"), std::string::npos)
      << module.error();
}

#ifdef QEV_MODULE_FILE
TEST_F(ModuleLoadingTest, LoadsTheModuleAndReadsItsVersion) {
  qevhost::Module module;
  ASSERT_TRUE(module.Load(QEV_MODULE_FILE)) << module.error();
  EXPECT_EQ(module.Version(), QEV_UTILS_VERSION);
  EXPECT_TRUE(module.Unload()) << module.error();
  EXPECT_FALSE(module.loaded());
}
#endif

}  // namespace
