/* The host's shared buffers: reference-counted byte blocks. NewBuffer answers
 * one reference (or null); a buffer of size 0 is granted. */
#ifndef QEV_SHARED_BUFFER_H_
#define QEV_SHARED_BUFFER_H_

#include "qev/types.h"

/* Declares the C procedure types for the host's shared buffers and a table that ties each method
   name to its type text and C type. */
QEV_EXTERN_C_BEGIN

typedef QEVSharedBuff(QEV_CALL* QEVSharedBuffNewBufferProc)(uint32_t size,
                                                            intptr_t, intptr_t,
                                                            intptr_t);
/* Answers nothing, unlike the container interface's AddRef, so a caller cannot learn from it
   whether the buffer was live. */
typedef void(QEV_CALL* QEVSharedBuffAddRefProc)(QEVSharedBuff buffer);
/* Gives back one reference, either the one NewBuffer answered or one taken with AddRef. */
typedef void(QEV_CALL* QEVSharedBuffReleaseProc)(QEVSharedBuff buffer);
typedef void*(QEV_CALL* QEVSharedBuffGetBufferProc)(QEVSharedBuff buffer);
typedef uint32_t(QEV_CALL* QEVSharedBuffGetSizeProc)(QEVSharedBuff buffer);

#define QEV_SHARED_BUFF_INTERFACE "QEVSharedBuffInterface"

/* The type text can't be derived from the C type: NewBuffer's says V2, and DeleteUnowned has only
   the generic QEVProc. */
#define QEV_SHARED_BUFF_METHODS(X)                                         \
  X(NewBuffer, "QEVSharedBuffNewBufferV2Proc", QEVSharedBuffNewBufferProc) \
  X(DeleteUnowned, "QEVSharedBuffDelUnownedProc", QEVProc)                 \
  X(AddRef, "QEVSharedBuffAddRefProc", QEVSharedBuffAddRefProc)            \
  X(Release, "QEVSharedBuffReleaseProc", QEVSharedBuffReleaseProc)         \
  X(GetBuffer, "QEVSharedBuffGetBufferProc", QEVSharedBuffGetBufferProc)   \
  X(GetSize, "QEVSharedBuffGetSizeProc", QEVSharedBuffGetSizeProc)

QEV_EXTERN_C_END

#endif /* QEV_SHARED_BUFFER_H_ */
