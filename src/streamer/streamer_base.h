// The versions of the streamer format. A version object lives for one
// Serialize or Deserialize call; it is allocated from the host memory
// service. The registry of known versions is a fixed table whose first entry
// is the default version.
#ifndef QEV_STREAMER_STREAMER_BASE_H_
#define QEV_STREAMER_STREAMER_BASE_H_

#include <cstddef>
#include <memory>

#include "handles/cpos_object.h"
#include "runtime/client_base.h"
#include "runtime/stream_handles.h"

namespace NPOSStreamerImpl {

class StreamerBase : public QEV_T_MT::CQEVClientBase {
 public:
  virtual ~StreamerBase() = default;

  // The version's name as written in a stream's header.
  virtual const char* GetVersionName() const = 0;
  // Writes the body of `object` (the header is written already).
  virtual void Serialize(const QEV_T_MT::CQEVPositionableStream& stream,
                         const CPOSObject& object) = 0;
  // Reads one body into `result`; leaves it empty when the body holds none.
  virtual void Deserialize(CPOSObject* result,
                           const QEV_T_MT::CQEVPositionableStream& stream) = 0;
};

using StreamerPtr = std::unique_ptr<StreamerBase>;

// The version named by the `length` bytes at `name`, compared byte for byte.
// Raises "StreamerBase::LookupStreamer unrecognized version" when no version
// has that name.
StreamerPtr LookupStreamer(const char* name, size_t length);

// The name of the default version; a static text.
const char* DefaultVersionName();

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_STREAMER_BASE_H_
