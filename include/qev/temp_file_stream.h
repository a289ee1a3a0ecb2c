/* Temporary-file streams: positionable streams backed by a new file in the
 * temporary directory, deleted when the stream's last reference goes. The
 * stream comes back with no reference; an error carries one for the caller. */
#ifndef QEV_TEMP_FILE_STREAM_H_
#define QEV_TEMP_FILE_STREAM_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

typedef QEVError(QEV_CALL* QEVUtilsNewTempFileStreamProc)(QEVStream* out,
                                                          const char* prefix,
                                                          const char* extension,
                                                          const char* mode);

#define QEV_UTILS_TEMP_FILE_STREAM_FACTORY "QEVUtilsTempFileStreamFactory"
#define QEV_UTILS_TEMP_FILE_STREAM_METHODS(X)                              \
  X(NewTempFileStream, "_QEVUtilsNewTempFileStreamProc_NewTempFileStream", \
    QEVUtilsNewTempFileStreamProc)

QEV_EXTERN_C_END

#endif /* QEV_TEMP_FILE_STREAM_H_ */
