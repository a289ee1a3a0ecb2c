// The Windows locks of the method-table lists: critical sections whose spin
// count is set through the function found in KERNEL32.DLL at run time.
#if defined(_WIN32)
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/lock.h"
#include "runtime/vtab.h"

namespace {

TEST(WindowsLockTest, SpinCountFunctionIsKernel32sAndListsGetFiveHundred) {
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  const FARPROC system =
      GetProcAddress(kernel, "SetCriticalSectionSpinCount");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(qev_platform::FindSpinCountSetter()),
            reinterpret_cast<void*>(system));

  // A list's section holds what the system keeps for a spin count of 500
  // (single-processor systems keep none); the system answers the previous
  // count when it is set again.
  QEV_T_MT::QEVVTabList list(2);
  CRITICAL_SECTION reference;
  InitializeCriticalSection(&reference);
  SetCriticalSectionSpinCount(&reference, 500);
  EXPECT_EQ(list.lock.Native().spinCount, reference.SpinCount);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  auto* section = const_cast<CRITICAL_SECTION*>(
      reinterpret_cast<const CRITICAL_SECTION*>(&list.lock.Native()));
  const DWORD previous = SetCriticalSectionSpinCount(section, 500);
  if (info.dwNumberOfProcessors > 1) {
    EXPECT_EQ(previous & 0xFFFFFF, 500u);
  }
  DeleteCriticalSection(&reference);

  // The lock still works after the change.
  list.lock.Enter();
  list.lock.Leave();
}

}  // namespace
#endif  // _WIN32
