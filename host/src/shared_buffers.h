// Reference counting of shared buffers inside the host (buffer streams keep
// a reference on their buffer).
#ifndef QEVHOST_SRC_SHARED_BUFFERS_H_
#define QEVHOST_SRC_SHARED_BUFFERS_H_

#include "state.h"

namespace qevhost {

// The live buffer at `handle`; a dead or foreign one is counted.
BufferRecord* LiveBuffer(Broker::State* state, QEVSharedBuff handle);
void AddRefBuffer(BufferRecord* buffer);
void ReleaseBuffer(Broker::State* state, BufferRecord* buffer);

}  // namespace qevhost

#endif  // QEVHOST_SRC_SHARED_BUFFERS_H_
