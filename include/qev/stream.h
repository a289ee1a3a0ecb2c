/* Streams: containers whose methods are found with the container interface's
 * GetMethod and called with the stream first. Every method answers an error,
 * null on success. New streams carry no reference, like every new container.
 *
 * Three levels: simple (Read, Write), rewindable (adds
 * CreateIndependentlyRewindableStream, Rewind) and positionable (adds
 * CreateIndependentlyPositionableStream, Mark, Seek). */
#ifndef QEV_STREAM_H_
#define QEV_STREAM_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

/* Stream methods. Read answers 0 bytes at the end of the data. Seek's second
 * integer 0 means "from the start". */
typedef QEVError(QEV_CALL* QEVStreamReadProc)(QEVStream stream,
                                              uint32_t* outCount, void* buffer,
                                              uint32_t size);
typedef QEVError(QEV_CALL* QEVStreamWriteProc)(QEVStream stream,
                                               const void* bytes,
                                               uint32_t count);
typedef QEVError(QEV_CALL* QEVStreamCreateIndependentlyRewindableStreamProc)(
    QEVStream stream, QEVStream* out);
typedef QEVError(QEV_CALL* QEVStreamRewindProc)(QEVStream stream);
typedef QEVError(QEV_CALL* QEVStreamCreateIndependentlyPositionableStreamProc)(
    QEVStream stream, QEVStream* out);
typedef QEVError(QEV_CALL* QEVStreamMarkProc)(QEVStream stream,
                                              uint32_t* outPosition);
typedef QEVError(QEV_CALL* QEVStreamSeekProc)(QEVStream stream,
                                              uint32_t position,
                                              int32_t second);

#define QEV_SIMPLE_STREAM_METHODS(X)                    \
  X(Read, "QEVSimpleStreamReadProc", QEVStreamReadProc) \
  X(Write, "QEVSimpleStreamWriteProc", QEVStreamWriteProc)

#define QEV_REWINDABLE_STREAM_METHODS(X)                          \
  X(CreateIndependentlyRewindableStream,                          \
    "QEVRewindableStreamCreateIndependentlyRewindableStreamProc", \
    QEVStreamCreateIndependentlyRewindableStreamProc)             \
  X(Rewind, "QEVRewindableStreamRewindProc", QEVStreamRewindProc)

#define QEV_POSITIONABLE_STREAM_METHODS(X)                            \
  X(CreateIndependentlyPositionableStream,                            \
    "QEVPositionableStreamCreateIndependentlyPositionableStreamProc", \
    QEVStreamCreateIndependentlyPositionableStreamProc)               \
  X(Mark, "QEVPositionableStreamMarkProc", QEVStreamMarkProc)         \
  X(Seek, "QEVPositionableStreamSeekProc", QEVStreamSeekProc)

/* Client-stream callbacks: the stream methods with the client's object in
 * place of the stream. Destroy runs when the stream's last reference goes. */
typedef QEVError(QEV_CALL* QEVClientReadCb)(void* object, uint32_t* outCount,
                                            void* buffer, uint32_t size);
typedef QEVError(QEV_CALL* QEVClientWriteCb)(void* object, const void* bytes,
                                             uint32_t count);
typedef QEVError(QEV_CALL* QEVClientCreateIndependentlyRewindableStreamCb)(
    void* object, QEVStream* out);
typedef QEVError(QEV_CALL* QEVClientRewindCb)(void* object);
typedef QEVError(QEV_CALL* QEVClientCreateIndependentlyPositionableStreamCb)(
    void* object, QEVStream* out);
typedef QEVError(QEV_CALL* QEVClientMarkCb)(void* object,
                                            uint32_t* outPosition);
typedef QEVError(QEV_CALL* QEVClientSeekCb)(void* object, uint32_t position,
                                            int32_t second);
typedef void(QEV_CALL* QEVClientDestroyCb)(void* object);

/* Stream factory. Open modes of files are the C fopen modes "r", "r+", "w",
 * "w+", "a", "a+", each optionally with "b". Once NewClientPositionableStream
 * has been called the object is the host's: on failure the host itself calls
 * destroy(object). */
typedef QEVError(QEV_CALL* QEVNewPositionableMemoryStreamProc)(QEVStream* out);
typedef QEVError(QEV_CALL* QEVNewPositionableFileStreamProc)(QEVStream* out,
                                                             const char* path,
                                                             const char* mode);
typedef QEVError(QEV_CALL* QEVNewClientPositionableStreamProc)(
    QEVStream* out, void* object, QEVClientReadCb read, QEVClientWriteCb write,
    QEVClientCreateIndependentlyRewindableStreamCb createRewindable,
    QEVClientRewindCb rewind,
    QEVClientCreateIndependentlyPositionableStreamCb createPositionable,
    QEVClientMarkCb mark, QEVClientSeekCb seek, QEVClientDestroyCb destroy);

#define QEV_STREAM_FACTORY_INTERFACE "QEVStreamFactoryInterface"

/* Rows typed QEVProc have signatures of the host's own choosing. */
#define QEV_STREAM_FACTORY_METHODS(X)                                       \
  X(NewPositionableMemoryStream, "QEVNewPositionableMemoryStreamProc",      \
    QEVNewPositionableMemoryStreamProc)                                     \
  X(NewPositionableBufferStream, "QEVNewPositionableBufferStreamProc",      \
    QEVProc)                                                                \
  X(NewPositionableFileStream, "QEVNewPositionableFileStreamProc",          \
    QEVNewPositionableFileStreamProc)                                       \
  X(NewClientSimpleStream, "QEVNewClientSimpleStreamProc", QEVProc)         \
  X(NewClientRewindableStream, "QEVNewClientRewindableStreamProc", QEVProc) \
  X(NewClientPositionableStream, "QEVNewClientPositionableStreamProc",      \
    QEVNewClientPositionableStreamProc)

QEV_EXTERN_C_END

#endif /* QEV_STREAM_H_ */
