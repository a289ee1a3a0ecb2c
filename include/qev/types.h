/* Basic types shared by the host broker and every module that talks to it.
 *
 * Handles are opaque and owned by the host; 0 means "none". Each kind of
 * handle has its own incomplete struct type so that the compiler keeps them
 * apart. A stream is a container that answers the stream methods; convert
 * between the two views with QEVStreamAsContainer / QEVContainerAsStream. */
#ifndef QEV_TYPES_H_
#define QEV_TYPES_H_

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QEV_CALL __cdecl
#else
#define QEV_CALL
#endif

#ifdef __cplusplus
#define QEV_EXTERN_C_BEGIN extern "C" {
#define QEV_EXTERN_C_END }
#else
#define QEV_EXTERN_C_BEGIN
#define QEV_EXTERN_C_END
#endif

QEV_EXTERN_C_BEGIN

typedef struct QEVOpaqueContainer* QEVContainer;
typedef struct QEVOpaqueStream* QEVStream;
typedef struct QEVOpaqueAtom* QEVAtom;
typedef struct QEVOpaqueError* QEVError; /* null = success */
typedef struct QEVOpaqueSharedBuff* QEVSharedBuff;

/* Any procedure stored in a table or answered by a lookup. Cast it to its
 * procedure type before calling. */
typedef void(QEV_CALL* QEVProc)(void);

/* Releases a pointer-sized resource: raw-pointer release procedures and the
 * destroy procedure of a container's instance. */
typedef void(QEV_CALL* QEVReleaseProc)(void* pointer);

static inline QEVContainer QEVStreamAsContainer(QEVStream stream) {
  return (QEVContainer)(void*)stream;
}

static inline QEVStream QEVContainerAsStream(QEVContainer container) {
  return (QEVStream)(void*)container;
}

QEV_EXTERN_C_END

#endif /* QEV_TYPES_H_ */
