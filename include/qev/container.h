/* The host's container interface.
 *
 * A container is a reference-counted handle holding named implementation
 * instances. A container made by NewFullContainer carries no reference: every
 * holder takes its own with AddRef and gives it back with Release; the last
 * Release calls the destroy procedure with the instance. */
#ifndef QEV_CONTAINER_H_
#define QEV_CONTAINER_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

typedef QEVError(QEV_CALL* QEVNewFullContainerProc)(
    QEVContainer* out, void* instance, QEVAtom implName, QEVReleaseProc destroy,
    QEVAtom ifaceName, intptr_t, intptr_t, intptr_t);
/* Non-zero only for a live container; 0 for null. */
typedef int32_t(QEV_CALL* QEVAddRefContainerProc)(QEVContainer container);
/* Accepts null. */
typedef void(QEV_CALL* QEVReleaseContainerProc)(QEVContainer container);
/* Drops one reference and never destroys; accepts null. */
typedef void(QEV_CALL* QEVDecrementWithoutDeleteProc)(QEVContainer container);
/* *out stays null when the container's interface has no such method. */
typedef QEVError(QEV_CALL* QEVGetMethodProc)(QEVProc* out,
                                             QEVContainer container,
                                             QEVAtom method, QEVAtom procType,
                                             intptr_t);
/* Answers an error whenever it delivers no instance. */
typedef QEVError(QEV_CALL* QEVNGetInstanceProc)(void** out,
                                                QEVContainer container,
                                                QEVAtom implName);
/* Byte offset from a container's address to its QEVPrimaryInstanceRecord. */
typedef int32_t(QEV_CALL* QEVGetOffsetToPrimaryInstProc)(void);

/* Lies inside every container, at GetOffsetToPrimaryInstance() bytes from its
 * address. Both texts are atom texts and are compared by address. */
typedef struct QEVPrimaryInstanceRecord {
  const char* implName;
  const char* signature;
  void* instance;
} QEVPrimaryInstanceRecord;

#define QEV_CONTAINER_INTERFACE "QEVContainerInterface"

/* X(method, procType, C type), in table order. Rows typed QEVProc have
 * signatures of the host's own choosing; modules never call them. */
#define QEV_CONTAINER_METHODS(X)                                            \
  X(NewFullContainer, "QEVNewFullContainerV5Proc", QEVNewFullContainerProc) \
  X(NewContainer, "QEVNewContainerV2Proc", QEVProc)                         \
  X(CloneContainer, "QEVCloneContainerProc", QEVProc)                       \
  X(AddRef, "QEVAddRefContainerV2Proc", QEVAddRefContainerProc)             \
  X(Release, "QEVReleaseContainerProc", QEVReleaseContainerProc)            \
  X(DecrementWithoutDelete, "QEVDecrementWithoutDeleteProc",                \
    QEVDecrementWithoutDeleteProc)                                          \
  X(DeleteUnownedContainer, "QEVDeleteUnownedContainerProc", QEVProc)       \
  X(RegisterInterface, "QEVRegisterInterfaceV2Proc", QEVProc)               \
  X(RegisterInstance, "QEVRegisterInstanceV2Proc", QEVProc)                 \
  X(GetMethod, "QEVGetMethodV3Proc", QEVGetMethodProc)                      \
  X(GetParentMethod, "QEVGetParentMethodV2Proc", QEVProc)                   \
  X(GetInstance, "QEVGetInstanceProc", QEVProc)                             \
  X(NGetInstance, "QEVNGetInstanceProc", QEVNGetInstanceProc)               \
  X(GetSignature, "QEVGetSignatureProc", QEVProc)                           \
  X(DebugGetRefCountAddr, "QEVGetRefCountAddrProc", QEVProc)                \
  X(GetOffsetToPrimaryInstance, "QEVGetOffsetToPrimaryInstProc",            \
    QEVGetOffsetToPrimaryInstProc)

QEV_EXTERN_C_END

#endif /* QEV_CONTAINER_H_ */
