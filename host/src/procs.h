// The host's procedures, as registered with the broker. Each one looks up the
// installed state itself and answers failure when no broker is alive.
#ifndef QEVHOST_SRC_PROCS_H_
#define QEVHOST_SRC_PROCS_H_

#include "qev/bootstrap.h"
#include "qev/container.h"
#include "qev/error.h"
#include "qev/memory.h"
#include "qev/shared_buffer.h"
#include "qev/stream.h"
#include "qev/string_atom.h"
#include "qevhost/host_procs.h"

namespace qevhost {
namespace procs {

// Bootstrap.
QEVProc QEV_CALL Lookup(const char* iface, const char* method,
                        const char* procType);
// The registry keeps one row per three texts, so registering the same texts again replaces the
// procedure.
int32_t QEV_CALL RegisterProcAddress(const char* iface, const char* method,
                                     const char* procType, QEVProc proc);
void QEV_CALL ReportError(const char* message);
// The registry matches on the interface text alone, so rows of the host and rows of modules go
// alike.
int32_t QEV_CALL UnregisterInterface(const char* iface);
// Compare the value for equality with the one seen earlier, not for order: after 0xFFFFFFFF it
// goes on at 1. A change means that procedures looked up before may have been unregistered.
const volatile uint32_t* QEV_CALL GetUnregisterCountAddr();
int32_t QEV_CALL IsMultiThreaded();

// Containers.
QEVError QEV_CALL NewFullContainer(QEVContainer* out, void* instance,
                                   QEVAtom implName, QEVReleaseProc destroy,
                                   QEVAtom ifaceName, intptr_t, intptr_t,
                                   intptr_t);
QEVError QEV_CALL NewContainer(QEVContainer* out, void* instance,
                               QEVAtom implName, QEVReleaseProc destroy);
// The source of a clone is kept in the broker's extras table, not in the container's record.
QEVError QEV_CALL CloneContainer(QEVContainer* out, QEVContainer source);
int32_t QEV_CALL AddRefContainer(QEVContainer container);
void QEV_CALL ReleaseContainer(QEVContainer container);
void QEV_CALL DecrementWithoutDelete(QEVContainer container);
int32_t QEV_CALL DeleteUnownedContainer(QEVContainer container);
QEVError QEV_CALL RegisterInterface(QEVContainer container, QEVAtom ifaceName);
// Instances beyond the primary one live in the extras table, since the record has room for the
// primary alone.
QEVError QEV_CALL RegisterInstance(QEVContainer container, QEVAtom implName,
                                   void* instance, QEVReleaseProc destroy);
// The method and type come as atoms, which carry their hashes, so a registry lookup need not hash
// the texts again.
QEVError QEV_CALL GetMethod(QEVProc* out, QEVContainer container,
                            QEVAtom method, QEVAtom procType, intptr_t);
QEVError QEV_CALL GetParentMethod(QEVProc* out, QEVContainer container,
                                  QEVAtom method, QEVAtom procType, intptr_t);
// The pointer is the whole answer, so failure can only show as null; NGetInstance returns an error
// beside it.
void* QEV_CALL GetInstance(QEVContainer container, QEVAtom implName);
QEVError QEV_CALL NGetInstance(void** out, QEVContainer container,
                               QEVAtom implName);
const char* QEV_CALL GetSignature(QEVContainer container);
// A container's count becomes kDying, INT32_MIN / 2 or -1073741824, once the last reference has
// gone, so it can read as negative.
const volatile int32_t* QEV_CALL GetRefCountAddr(QEVContainer container);
// Modules read the primary-instance record directly at this distance from the container's address.
// The 4-byte check value and the 4-byte count come first, which makes it 8 on 64-bit builds;
// reordering ContainerRecord would move it.
int32_t QEV_CALL GetOffsetToPrimaryInstance();

// Errors.
QEVError QEV_CALL NewError(const char* message, const char* component,
                           int32_t id, int32_t, int32_t);
// Core errors live as long as the broker, unlike those made by NewError.
QEVError QEV_CALL GetCoreError(int32_t n);
QEVError QEV_CALL AddRefError(QEVError error);
void QEV_CALL ReleaseError(QEVError error);
QEVAtom QEV_CALL GetErrorMessage(QEVError error);
QEVAtom QEV_CALL GetErrorComponent(QEVError error);
int32_t QEV_CALL GetErrorID(QEVError error);
int32_t QEV_CALL GetErrorInfo(QEVError error, QEVAtom* outMessage,
                              QEVAtom* outComponent, int32_t* outID);

// Memory.
void* QEV_CALL Alloc(uint32_t size);
// Sizes are 32 bits wide, so a longer length is cut when it is converted: 0x100000010 arrives as
// 0x10.
void* QEV_CALL Realloc(void* block, uint32_t size);
void QEV_CALL Free(void* block);
uint32_t QEV_CALL GetBlockSize(void* block);

// String atoms.
QEVAtom QEV_CALL NewStringAtom(const char* text);
// Atoms are interned, so other holders may share this one; its record dies only when its count
// reaches 0.
void QEV_CALL DeleteStringAtom(QEVAtom atom);
const char* QEV_CALL GetCString(QEVAtom atom);
void QEV_CALL AddRefStringAtom(QEVAtom atom);

// Shared buffers.
QEVSharedBuff QEV_CALL NewBuffer(uint32_t size, intptr_t, intptr_t, intptr_t);
int32_t QEV_CALL DeleteUnownedBuffer(QEVSharedBuff buffer);
// This takes the handle a module holds; the overload in shared_buffers.h takes a BufferRecord
// already looked up.
void QEV_CALL AddRefBuffer(QEVSharedBuff buffer);
void QEV_CALL ReleaseBuffer(QEVSharedBuff buffer);
void* QEV_CALL GetBuffer(QEVSharedBuff buffer);
uint32_t QEV_CALL GetBufferSize(QEVSharedBuff buffer);

// Stream factory.
QEVError QEV_CALL NewPositionableMemoryStream(QEVStream* out);
// The stream keeps its own reference on the buffer.
QEVError QEV_CALL NewPositionableBufferStream(QEVStream* out,
                                              QEVSharedBuff buffer);
QEVError QEV_CALL NewPositionableFileStream(QEVStream* out, const char* path,
                                            const char* mode);
QEVError QEV_CALL NewClientSimpleStream(QEVStream* out, void* object,
                                        QEVClientReadCb read,
                                        QEVClientWriteCb write,
                                        QEVClientDestroyCb destroy);
// Needs two callbacks more than the simple kind, one to make an independent stream and one to
// rewind; the positionable kind adds three more.
QEVError QEV_CALL NewClientRewindableStream(
    QEVStream* out, void* object, QEVClientReadCb read, QEVClientWriteCb write,
    QEVClientCreateIndependentlyRewindableStreamCb createRewindable,
    QEVClientRewindCb rewind, QEVClientDestroyCb destroy);
QEVError QEV_CALL NewClientPositionableStream(
    QEVStream* out, void* object, QEVClientReadCb read, QEVClientWriteCb write,
    QEVClientCreateIndependentlyRewindableStreamCb createRewindable,
    QEVClientRewindCb rewind,
    QEVClientCreateIndependentlyPositionableStreamCb createPositionable,
    QEVClientMarkCb mark, QEVClientSeekCb seek, QEVClientDestroyCb destroy);

// Stream methods, shared by every kind of host stream.
QEVError QEV_CALL StreamRead(QEVStream stream, uint32_t* outCount, void* buffer,
                             uint32_t size);
QEVError QEV_CALL StreamWrite(QEVStream stream, const void* bytes,
                              uint32_t count);
QEVError QEV_CALL StreamCreateRewindable(QEVStream stream, QEVStream* out);
QEVError QEV_CALL StreamRewind(QEVStream stream);
QEVError QEV_CALL StreamCreatePositionable(QEVStream stream, QEVStream* out);
QEVError QEV_CALL StreamMark(QEVStream stream, uint32_t* outPosition);
QEVError QEV_CALL StreamSeek(QEVStream stream, uint32_t position,
                             int32_t second);

}  // namespace procs
}  // namespace qevhost

#endif  // QEVHOST_SRC_PROCS_H_
