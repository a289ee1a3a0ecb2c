// The module as a host meets it: a shared object loaded from its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "qev/qev.h"
#include "qevhost/module.h"
#include "support/host_test.h"
#include "support/lookup_interposer.h"

namespace {

class ModuleLoadTest : public HostTest {};

TEST_F(ModuleLoadTest, LoadsInitializesAndTerminates) {
  qevhost::Module module;
  ASSERT_TRUE(module.Load(QEV_MODULE_FILE)) << module.error();
  EXPECT_EQ(module.Version(), QEV_UTILS_VERSION);
  EXPECT_TRUE(module.Initialize(broker()));
  EXPECT_FALSE(broker().live().AllZero());
  module.Terminate();
  EXPECT_TRUE(module.Unload()) << module.error();
}

// Calls of the host's release procedures, each counted and passed on.
int g_releaseCalls = 0;

#define QEV_COUNTING_RELEASE(Name, Iface, Method, ProcType, Arg) \
  ProcType g_real##Name = nullptr;                               \
  void QEV_CALL Counting##Name(Arg value) {                      \
    ++g_releaseCalls;                                            \
    g_real##Name(value);                                         \
  }                                                              \
  void Interpose##Name(LookupInterposer& interposer) {           \
    g_real##Name = reinterpret_cast<ProcType>(                   \
        interposer.Real<QEVProc>(Iface, Method, #ProcType));     \
    interposer.Replace(Iface, Method, Counting##Name);           \
  }

QEV_COUNTING_RELEASE(ErrorRelease, QEV_ERROR_INTERFACE, "Release",
                     QEVErrorReleaseProc, QEVError)
QEV_COUNTING_RELEASE(ContainerRelease, QEV_CONTAINER_INTERFACE, "Release",
                     QEVReleaseContainerProc, QEVContainer)
QEV_COUNTING_RELEASE(DeleteStringAtom, QEV_STRING_INTERFACE, "DeleteStringAtom",
                     QEVDeleteStringAtomProc, QEVAtom)
QEV_COUNTING_RELEASE(BufferRelease, QEV_SHARED_BUFF_INTERFACE, "Release",
                     QEVSharedBuffReleaseProc, QEVSharedBuff)
QEV_COUNTING_RELEASE(Free, QEV_MEMORY_INTERFACE, "Free", QEVMemFreeProc, void*)

// Counts every release procedure of the host from now on.
void InterposeEveryRelease(LookupInterposer& interposer) {
  InterposeErrorRelease(interposer);
  InterposeContainerRelease(interposer);
  InterposeDeleteStringAtom(interposer);
  InterposeBufferRelease(interposer);
  InterposeFree(interposer);
}

// Makes the module cache stream and property-object method tables: writes a
// number to a memory stream through the streamer. The handles made here are
// left to the process's end.
bool SerializeANumber(qevhost::Broker& broker) {
  auto newNumber = broker.Find<POSNumberNewPOSNumberProc>(
      POS_NUMBER_INTERFACE, "NewPOSNumber", "POSNumberNewPOSNumberProc");
  auto newStreamer = broker.Find<POSStreamerNewPOSStreamerProc>(
      POS_STREAMER_INTERFACE, "NewPOSStreamer",
      "POSStreamerNewPOSStreamerProc");
  auto serialize = broker.Find<POSStreamerSerializeProc>(
      POS_STREAMER_INTERFACE, "Serialize", "POSStreamerSerializeProc");
  auto newStream = broker.Find<QEVNewPositionableMemoryStreamProc>(
      QEV_STREAM_FACTORY_INTERFACE, "NewPositionableMemoryStream",
      "QEVNewPositionableMemoryStreamProc");
  auto addRef = broker.Find<QEVAddRefContainerProc>(
      QEV_CONTAINER_INTERFACE, "AddRef", "QEVAddRefContainerV2Proc");
  if (!newNumber || !newStreamer || !serialize || !newStream || !addRef) {
    return false;
  }
  QEVContainer number = newNumber(1.5);
  QEVContainer streamer = newStreamer();
  QEVStream stream = nullptr;
  if (newStream(&stream) != nullptr || !addRef(number) || !addRef(streamer) ||
      !addRef(QEVStreamAsContainer(stream))) {
    return false;
  }
  return serialize(streamer, stream, number, nullptr) == 1;
}

// Unloading without termination abandons what the module holds and calls
// nothing in the host. The module's leftovers would outlive the test, so it
// runs in a child process that ends without any clean-up of its own.
TEST_F(ModuleLoadTest, UnloadWithoutTerminateCallsNothingInTheHost) {
  EXPECT_EXIT(
      {
        LookupInterposer interposer(broker().lookup());
        InterposeEveryRelease(interposer);
        qevhost::Module module;
        if (!module.Load(QEV_MODULE_FILE)) _exit(10);
        if (module.initialize_proc()(LookupInterposer::lookup()) != 1) {
          _exit(11);
        }
        if (!SerializeANumber(broker())) _exit(20);
        const qevhost::LiveCounts held = broker().live();
        broker().ResetCallCounts();
        g_releaseCalls = 0;
        if (!module.Unload()) _exit(12);
        if (g_releaseCalls != 0) _exit(13);
        if (broker().lookup_calls() != 0) _exit(14);
        if (broker().get_method_calls() != 0) _exit(15);
        if (broker().live() != held) _exit(16);
        if (broker().dead_handle_uses() != 0) _exit(17);
        // A fresh instance proves the object was really unloaded: the old
        // one, never terminated, would refuse a second initialisation.
        if (!module.Load(QEV_MODULE_FILE)) _exit(18);
        if (!module.Initialize(broker())) _exit(19);
        module.Terminate();
        module.Unload();
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Registered before the module is loaded, so it runs after everything the
// module left to the process's exit.
void ExitWithTheReleaseCount() { _exit(g_releaseCalls == 0 ? 0 : 21); }

// The same when the process exits with the module still loaded.
TEST_F(ModuleLoadTest, ExitWithoutTerminateCallsNothingInTheHost) {
  EXPECT_EXIT(
      {
        LookupInterposer interposer(broker().lookup());
        InterposeEveryRelease(interposer);
        std::atexit(ExitWithTheReleaseCount);
        qevhost::Module module;
        if (!module.Load(QEV_MODULE_FILE)) _exit(10);
        if (module.initialize_proc()(LookupInterposer::lookup()) != 1) {
          _exit(11);
        }
        if (!SerializeANumber(broker())) _exit(20);
        g_releaseCalls = 0;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
