/* The host's error interface.
 *
 * Error objects are reference counted. NewError and GetCoreError answer a new
 * reference; AddRef answers its argument. Core error 0 stands for any
 * failure, core error 1 for out of memory (component "ZOR", ID 1). */
#ifndef QEV_ERROR_H_
#define QEV_ERROR_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

typedef QEVError(QEV_CALL* QEVNewErrorProc)(const char* message,
                                            const char* component, int32_t id,
                                            int32_t, int32_t);
typedef QEVError(QEV_CALL* QEVGetCoreErrorProc)(int32_t n);
typedef QEVError(QEV_CALL* QEVErrorAddRefProc)(QEVError error);
/* Accepts null. */
typedef void(QEV_CALL* QEVErrorReleaseProc)(QEVError error);
/* The answered atoms belong to the error, not to the caller. */
typedef QEVAtom(QEV_CALL* QEVErrorGetMessageProc)(QEVError error);
typedef QEVAtom(QEV_CALL* QEVErrorGetComponentProc)(QEVError error);
typedef int32_t(QEV_CALL* QEVErrorGetIDProc)(QEVError error);

#define QEV_CORE_ERROR_ANY 0
#define QEV_CORE_ERROR_OUT_OF_MEMORY 1

#define QEV_ERROR_INTERFACE "QEVErrorInterface"

#define QEV_ERROR_METHODS(X)                                            \
  X(NewError, "QEVNewErrorProc", QEVNewErrorProc)                       \
  X(GetCoreError, "QEVGetCoreErrorProc", QEVGetCoreErrorProc)           \
  X(AddRef, "QEVErrorAddRefProcV2", QEVErrorAddRefProc)                 \
  X(Release, "QEVErrorReleaseProc", QEVErrorReleaseProc)                \
  X(GetErrorMessage, "QEVErrorGetMessageProc", QEVErrorGetMessageProc)  \
  X(GetComponent, "QEVErrorGetComponentProc", QEVErrorGetComponentProc) \
  X(GetID, "QEVErrorGetIDProc", QEVErrorGetIDProc)                      \
  X(GetErrorInfo, "QEVGetErrorInfoProc", QEVProc)

QEV_EXTERN_C_END

#endif /* QEV_ERROR_H_ */
