// The host's service interfaces as the module acquires them.
//
// The container, error, string and memory tables are acquired once per
// bootstrap and used as they are until termination; the shared-buffer and
// stream-factory tables are fetched at every use and follow the broker's
// unregister counter. All of them may be used from any thread, also while
// another thread fills them (their slots are atomic, proc_table.h). Usage:
//   HostContainer().AddRef(container);
//   QEVSharedBuff buffer = RequireSharedBuff().NewBuffer(512, 0, 0, 0);
//   if (auto factory = GetStreamFactory()) {
//     factory->NewPositionableMemoryStream(&stream);
//   }
#ifndef QEV_RUNTIME_HOST_INTERFACES_H_
#define QEV_RUNTIME_HOST_INTERFACES_H_

#include "qev/container.h"
#include "qev/error.h"
#include "qev/memory.h"
#include "qev/shared_buffer.h"
#include "qev/stream.h"
#include "qev/string_atom.h"
#include "runtime/interface_cache.h"
#include "runtime/proc_table.h"

namespace QEV_T_MT {

QEV_DEFINE_PROC_VIEW(QEVContainerProcs, QEV_CONTAINER_METHODS)
QEV_DEFINE_PROC_VIEW(QEVErrorProcs, QEV_ERROR_METHODS)
QEV_DEFINE_PROC_VIEW(QEVStringProcs, QEV_STRING_METHODS)
QEV_DEFINE_PROC_VIEW(QEVMemoryProcs, QEV_MEMORY_METHODS)
QEV_DEFINE_PROC_VIEW(QEVSharedBuffProcs, QEV_SHARED_BUFF_METHODS)
QEV_DEFINE_PROC_VIEW(QEVStreamFactoryProcs, QEV_STREAM_FACTORY_METHODS)

// The tables and the offset behind the inline accessors below; only
// host_interfaces.cpp writes them.
namespace host_tables {
extern QEVInterfaceCache<QEVContainerProcs::kRowCount> container;
extern QEVInterfaceCache<QEVStringProcs::kRowCount> string;
extern QEVInterfaceCache<QEVMemoryProcs::kRowCount> memory;
extern int32_t primaryInstanceOffset;
}  // namespace host_tables

// The core tables. Before their first acquisition the slots are null except
// three that hold a procedure doing nothing (the error interface's AddRef
// and Release, the container interface's Release); after a process detach
// six slots do (those three, DeleteStringAtom, the shared buffer's Release
// and Free), so that late destructors make no call into the host.
inline QEVContainerProcs HostContainer() {
  return QEVContainerProcs(host_tables::container.Slots());
}
QEVErrorProcs HostError();
inline QEVStringProcs HostString() {
  return QEVStringProcs(host_tables::string.Slots());
}
inline QEVMemoryProcs HostMemory() {
  return QEVMemoryProcs(host_tables::memory.Slots());
}

// The shared-buffer table, fetched now; raises "Missing Interface" when it
// cannot be had.
QEVSharedBuffProcs RequireSharedBuff();

// The stream-factory table, fetched now: false (and not to be called) when it
// cannot be had.
class QEVOptionalStreamFactory {
 public:
  explicit QEVOptionalStreamFactory(const QEVProcSlot* procs) : procs_(procs) {}
  explicit operator bool() const { return procs_.Procs() != nullptr; }
  const QEVStreamFactoryProcs* operator->() const { return &procs_; }

 private:
  QEVStreamFactoryProcs procs_;
};
QEVOptionalStreamFactory GetStreamFactory();

// The byte offset of the primary-instance record inside every container, as
// the bootstrap read it.
inline int32_t PrimaryInstanceOffset() {
  return host_tables::primaryInstanceOffset;
}

// The primary-instance record of a non-null container.
inline const QEVPrimaryInstanceRecord* PrimaryInstanceOf(
    QEVContainer container) {
  return reinterpret_cast<const QEVPrimaryInstanceRecord*>(
      reinterpret_cast<const char*>(container) + PrimaryInstanceOffset());
}

// Bootstrap steps: acquire the core tables (answer false when one cannot be
// had; the memory table raises "Missing Interface" instead) and read the
// primary-instance offset.
bool AcquireHostContainer();
bool AcquireHostError();
bool AcquireHostString();
void AcquireHostMemory();

// Process detach: points the six release-like slots at procedures that do
// nothing.
void SilenceHostReleases();

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_HOST_INTERFACES_H_
