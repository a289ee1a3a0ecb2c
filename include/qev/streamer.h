/* The streamer: writes a property object to a positionable stream in a
 * versioned text format and reads it back. A null version selects the default
 * "POSStreamerTypeA_Version1.0". Deserialize answers the object with no
 * reference for the caller. Failures are reported through QEVReportError. */
#ifndef QEV_STREAMER_H_
#define QEV_STREAMER_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

typedef QEVContainer(QEV_CALL* POSStreamerNewPOSStreamerProc)(void);
typedef int32_t(QEV_CALL* POSStreamerSerializeProc)(QEVContainer streamer,
                                                    QEVStream stream,
                                                    QEVContainer object,
                                                    const char* version);
typedef QEVContainer(QEV_CALL* POSStreamerDeserializeProc)(
    QEVContainer streamer, QEVStream stream);

#define POS_STREAMER_DEFAULT_VERSION "POSStreamerTypeA_Version1.0"

#define POS_STREAMER_INTERFACE "POSStreamerInterface"
#define POS_STREAMER_METHODS(X)                                      \
  X(NewPOSStreamer, "POSStreamerNewPOSStreamerProc",                 \
    POSStreamerNewPOSStreamerProc)                                   \
  X(Serialize, "POSStreamerSerializeProc", POSStreamerSerializeProc) \
  X(Deserialize, "POSStreamerDeserializeProc", POSStreamerDeserializeProc)

QEV_EXTERN_C_END

#endif /* QEV_STREAMER_H_ */
