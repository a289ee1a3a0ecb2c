// The module's own streams, offered to the broker as positionable streams.
//
// Derive from QEVClientPositionableStream (or a lower level), allocate the
// object with new (host memory) and hand it to NewClientStreamFor; from then
// on the broker owns it and deletes it when the stream's last reference goes.
#ifndef QEV_RUNTIME_CLIENT_STREAM_H_
#define QEV_RUNTIME_CLIENT_STREAM_H_

#include <cstdint>

#include "qev/types.h"
#include "runtime/client_base.h"

namespace QEV_T_MT {

// Failures are exceptions; the callbacks turn them into host errors.
class QEVClientSimpleStream : public CQEVVirtualClientBase {
 public:
  // The count of bytes read into buffer; 0 at the end of the data.
  virtual uint32_t Read(void* buffer, uint32_t size) = 0;
  virtual void Write(const void* bytes, uint32_t count) = 0;
};

class QEVClientRewindableStream : public QEVClientSimpleStream {
 public:
  // A new stream container (no reference) reading the same data on its own.
  virtual QEVStream CreateIndependentlyRewindableStream() = 0;
  virtual void Rewind() = 0;
};

class QEVClientPositionableStream : public QEVClientRewindableStream {
 public:
  // Answers CreateIndependentlyPositionableStream().
  QEVStream CreateIndependentlyRewindableStream() override;
  virtual QEVStream CreateIndependentlyPositionableStream() = 0;
  virtual void Seek(uint32_t position, int32_t second) = 0;
  virtual uint32_t Mark() = 0;
};

// Offers object to the broker and answers the new stream (no reference
// yet). Without a stream factory the object is deleted and the answer is
// null. Once the factory was called the object is the broker's, whatever it
// answers; its error is raised.
QEVStream NewClientStreamFor(QEVClientPositionableStream* object);

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_CLIENT_STREAM_H_
