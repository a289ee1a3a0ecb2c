#include "runtime/host_interfaces.h"

#include <iterator>

#include "runtime/interface_cache.h"

namespace QEV_T_MT {
namespace {

constexpr QEVProcName kContainerRows[] = {
    QEV_CONTAINER_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kErrorRows[] = {QEV_ERROR_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kStringRows[] = {QEV_STRING_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kMemoryRows[] = {QEV_MEMORY_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kSharedBuffRows[] = {
    QEV_SHARED_BUFF_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kStreamFactoryRows[] = {
    QEV_STREAM_FACTORY_METHODS(QEV_PROC_NAME_ROW)};

QEVInterfaceCache<std::size(kContainerRows)> g_container(
    QEV_CONTAINER_INTERFACE, kContainerRows);
QEVInterfaceCache<std::size(kErrorRows)> g_error(QEV_ERROR_INTERFACE,
                                                 kErrorRows);
QEVInterfaceCache<std::size(kStringRows)> g_string(QEV_STRING_INTERFACE,
                                                   kStringRows);
QEVInterfaceCache<std::size(kMemoryRows)> g_memory(QEV_MEMORY_INTERFACE,
                                                   kMemoryRows);
QEVInterfaceCache<std::size(kSharedBuffRows)> g_sharedBuff(
    QEV_SHARED_BUFF_INTERFACE, kSharedBuffRows);
QEVInterfaceCache<std::size(kStreamFactoryRows)> g_streamFactory(
    QEV_STREAM_FACTORY_INTERFACE, kStreamFactoryRows);

int32_t g_primaryInstanceOffset = 0;

// Stand-ins that do nothing, each with the type of the slot it fills.
QEVError QEV_CALL KeepError(QEVError error) { return error; }
void QEV_CALL IgnoreError(QEVError) {}
void QEV_CALL IgnoreContainer(QEVContainer) {}
void QEV_CALL IgnoreAtom(QEVAtom) {}
void QEV_CALL IgnoreBuffer(QEVSharedBuff) {}
void QEV_CALL IgnoreBlock(void*) {}

template <class Proc>
QEVProc AsProc(Proc proc) {
  return reinterpret_cast<QEVProc>(proc);
}

// Destroying an error holder or a container reference before the first
// acquisition calls nothing in the host.
struct LoadTimeStandIns {
  LoadTimeStandIns() {
    g_error.Slots()[QEVErrorProcs::kAddRef] = AsProc(KeepError);
    g_error.Slots()[QEVErrorProcs::kRelease] = AsProc(IgnoreError);
    g_container.Slots()[QEVContainerProcs::kRelease] = AsProc(IgnoreContainer);
  }
} g_loadTimeStandIns;

}  // namespace

QEVContainerProcs HostContainer() {
  return QEVContainerProcs(g_container.Slots());
}
QEVErrorProcs HostError() { return QEVErrorProcs(g_error.Slots()); }
QEVStringProcs HostString() { return QEVStringProcs(g_string.Slots()); }
QEVMemoryProcs HostMemory() { return QEVMemoryProcs(g_memory.Slots()); }

QEVSharedBuffProcs RequireSharedBuff() {
  return QEVSharedBuffProcs(g_sharedBuff.Require());
}

QEVOptionalStreamFactory GetStreamFactory() {
  return QEVOptionalStreamFactory(g_streamFactory.Get());
}

int32_t PrimaryInstanceOffset() { return g_primaryInstanceOffset; }

bool AcquireHostContainer() {
  if (g_container.Get() == nullptr) return false;
  g_primaryInstanceOffset = HostContainer().GetOffsetToPrimaryInstance();
  return true;
}

bool AcquireHostError() { return g_error.Get() != nullptr; }

bool AcquireHostString() { return g_string.Get() != nullptr; }

void AcquireHostMemory() { g_memory.Require(); }

void SilenceHostReleases() {
  g_error.Slots()[QEVErrorProcs::kAddRef] = AsProc(KeepError);
  g_error.Slots()[QEVErrorProcs::kRelease] = AsProc(IgnoreError);
  g_container.Slots()[QEVContainerProcs::kRelease] = AsProc(IgnoreContainer);
  g_string.Slots()[QEVStringProcs::kDeleteStringAtom] = AsProc(IgnoreAtom);
  g_sharedBuff.Slots()[QEVSharedBuffProcs::kRelease] = AsProc(IgnoreBuffer);
  g_memory.Slots()[QEVMemoryProcs::kFree] = AsProc(IgnoreBlock);
}

}  // namespace QEV_T_MT
