/*
 * Holds the procedure tables of six host interfaces and the functions that fill them through the
 * broker. The container, error, string and memory tables are filled by the Acquire steps, and
 * their accessors then hand out the slots without a fetch, so a step must have succeeded before
 * host procedures are called through its table. The shared-buffer and stream-factory tables are
 * fetched at each request instead. Do-nothing procedures sit in some release-like slots until the
 * first acquisition, and SilenceHostReleases puts such procedures back at the end.
 */
#include "runtime/host_interfaces.h"

#include <iterator>

#include "runtime/interface_cache.h"

namespace QEV_T_MT {
namespace {

// Each array expands the method list that also defines the matching view in the header, which
// keeps rows and slot indexes in step. The caches store a pointer to these rows, so the arrays
// need static lifetime.
constexpr QEVProcName kContainerRows[] = {
    QEV_CONTAINER_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kErrorRows[] = {QEV_ERROR_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kStringRows[] = {QEV_STRING_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kMemoryRows[] = {QEV_MEMORY_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kSharedBuffRows[] = {
    QEV_SHARED_BUFF_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kStreamFactoryRows[] = {
    QEV_STREAM_FACTORY_METHODS(QEV_PROC_NAME_ROW)};

}  // namespace

namespace host_tables {

QEVInterfaceCache<QEVContainerProcs::kRowCount> container(
    QEV_CONTAINER_INTERFACE, kContainerRows);
QEVInterfaceCache<QEVStringProcs::kRowCount> string(QEV_STRING_INTERFACE,
                                                    kStringRows);
QEVInterfaceCache<QEVMemoryProcs::kRowCount> memory(QEV_MEMORY_INTERFACE,
                                                    kMemoryRows);
int32_t primaryInstanceOffset = 0;

}  // namespace host_tables

namespace {

QEVInterfaceCache<std::size(kErrorRows)> g_error(QEV_ERROR_INTERFACE,
                                                 kErrorRows);
QEVInterfaceCache<std::size(kSharedBuffRows)> g_sharedBuff(
    QEV_SHARED_BUFF_INTERFACE, kSharedBuffRows);
QEVInterfaceCache<std::size(kStreamFactoryRows)> g_streamFactory(
    QEV_STREAM_FACTORY_INTERFACE, kStreamFactoryRows);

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
    StoreSlot(g_error.Slots()[QEVErrorProcs::kAddRef], AsProc(KeepError));
    StoreSlot(g_error.Slots()[QEVErrorProcs::kRelease], AsProc(IgnoreError));
    StoreSlot(host_tables::container.Slots()[QEVContainerProcs::kRelease],
              AsProc(IgnoreContainer));
  }
} g_loadTimeStandIns;

}  // namespace

QEVErrorProcs HostError() { return QEVErrorProcs(g_error.Slots()); }

QEVSharedBuffProcs RequireSharedBuff() {
  return QEVSharedBuffProcs(g_sharedBuff.Require());
}

QEVOptionalStreamFactory GetStreamFactory() {
  return QEVOptionalStreamFactory(g_streamFactory.Get());
}

bool AcquireHostContainer() {
  if (host_tables::container.Get() == nullptr) return false;
  // Reads through the slots just filled; before a successful Get this slot is null.
  host_tables::primaryInstanceOffset =
      HostContainer().GetOffsetToPrimaryInstance();
  return true;
}

bool AcquireHostError() { return g_error.Get() != nullptr; }

bool AcquireHostString() { return host_tables::string.Get() != nullptr; }

void AcquireHostMemory() { host_tables::memory.Require(); }

// Overwrites slots but not the counter values stored with the tables. A later fetch that finds its
// table stale would bring the host's procedures back, so this belongs after the last fetch.
void SilenceHostReleases() {
  StoreSlot(g_error.Slots()[QEVErrorProcs::kAddRef], AsProc(KeepError));
  StoreSlot(g_error.Slots()[QEVErrorProcs::kRelease], AsProc(IgnoreError));
  StoreSlot(host_tables::container.Slots()[QEVContainerProcs::kRelease],
            AsProc(IgnoreContainer));
  StoreSlot(host_tables::string.Slots()[QEVStringProcs::kDeleteStringAtom],
            AsProc(IgnoreAtom));
  StoreSlot(g_sharedBuff.Slots()[QEVSharedBuffProcs::kRelease],
            AsProc(IgnoreBuffer));
  StoreSlot(host_tables::memory.Slots()[QEVMemoryProcs::kFree],
            AsProc(IgnoreBlock));
}

}  // namespace QEV_T_MT
