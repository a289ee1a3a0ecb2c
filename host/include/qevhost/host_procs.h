/* Procedure types of the rows whose signatures the interface leaves to the
 * host: the nine further container methods, the error interface's
 * GetErrorInfo, the shared-buffer interface's DeleteUnowned and the three
 * further stream factories. Modules never call them; programs and tests of
 * this host may. docs/host.md describes each one. */
#ifndef QEVHOST_HOST_PROCS_H_
#define QEVHOST_HOST_PROCS_H_

#include "qev/container.h"
#include "qev/error.h"
#include "qev/shared_buffer.h"
#include "qev/stream.h"

QEV_EXTERN_C_BEGIN

/* A container whose interface name (and so signature) is its implementation
 * name. Carries no reference, like NewFullContainer's. */
typedef QEVError(QEV_CALL* QEVHostNewContainerProc)(QEVContainer* out,
                                                    void* instance,
                                                    QEVAtom implName,
                                                    QEVReleaseProc destroy);
/* A new container with the source's signature and instances. It does not own
 * them: it keeps a reference on the source until it is destroyed. */
typedef QEVError(QEV_CALL* QEVHostCloneContainerProc)(QEVContainer* out,
                                                      QEVContainer source);
/* Destroys a live container that holds no reference; answers 1 when it did. */
typedef int32_t(QEV_CALL* QEVHostDeleteUnownedContainerProc)(
    QEVContainer container);
/* Replaces the container's interface name, and so its signature. Unlike the
 * other procedures it must not race with other threads' use of the same
 * container, which read the signature without a lock. */
typedef QEVError(QEV_CALL* QEVHostRegisterInterfaceProc)(QEVContainer container,
                                                         QEVAtom ifaceName);
/* Adds a further named instance; destroy (may be null) runs with it when the
 * container is destroyed. A name already present is an error. */
typedef QEVError(QEV_CALL* QEVHostRegisterInstanceProc)(QEVContainer container,
                                                        QEVAtom implName,
                                                        void* instance,
                                                        QEVReleaseProc destroy);
/* Containers of this host have no parent interfaces: *out is always null. */
typedef QEVError(QEV_CALL* QEVHostGetParentMethodProc)(QEVProc* out,
                                                       QEVContainer container,
                                                       QEVAtom method,
                                                       QEVAtom procType,
                                                       intptr_t);
/* The instance of that name, or null; never an error. */
typedef void*(QEV_CALL* QEVHostGetInstanceProc)(QEVContainer container,
                                                QEVAtom implName);
/* The signature text (an atom text), or null for a dead or null container. */
typedef const char*(QEV_CALL* QEVHostGetSignatureProc)(QEVContainer container);
/* The address of the reference count, or null for a dead or null container. */
typedef const volatile int32_t*(QEV_CALL* QEVHostGetRefCountAddrProc)(
    QEVContainer container);

/* Fills the three outputs (any may be null; atoms not owned by the caller) and
 * answers 1 for a live error, 0 otherwise. */
typedef int32_t(QEV_CALL* QEVHostGetErrorInfoProc)(QEVError error,
                                                   QEVAtom* outMessage,
                                                   QEVAtom* outComponent,
                                                   int32_t* outID);

/* Destroys the buffer when no one but the caller holds it (one reference or
 * none); answers 1 when it did, 0 otherwise. */
typedef int32_t(QEV_CALL* QEVHostSharedBuffDeleteUnownedProc)(
    QEVSharedBuff buffer);

/* A positionable stream over the bytes of a shared buffer, read and written in
 * place; it cannot grow past the buffer's size. The stream keeps a reference
 * on the buffer. */
typedef QEVError(QEV_CALL* QEVHostNewPositionableBufferStreamProc)(
    QEVStream* out, QEVSharedBuff buffer);
/* Client streams of the two lower levels. As with the positionable one, the
 * object is the host's from the call on: on failure the host calls
 * destroy(object) itself. destroy may be null. */
typedef QEVError(QEV_CALL* QEVHostNewClientSimpleStreamProc)(
    QEVStream* out, void* object, QEVClientReadCb read, QEVClientWriteCb write,
    QEVClientDestroyCb destroy);
typedef QEVError(QEV_CALL* QEVHostNewClientRewindableStreamProc)(
    QEVStream* out, void* object, QEVClientReadCb read, QEVClientWriteCb write,
    QEVClientCreateIndependentlyRewindableStreamCb createRewindable,
    QEVClientRewindCb rewind, QEVClientDestroyCb destroy);

/* Seek's second integer. From the current position and from the end, the
 * position is read as a signed 32-bit offset. */
#define QEV_SEEK_FROM_START 0
#define QEV_SEEK_FROM_CURRENT 1
#define QEV_SEEK_FROM_END 2

QEV_EXTERN_C_END

#endif /* QEVHOST_HOST_PROCS_H_ */
