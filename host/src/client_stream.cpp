// Client streams: every method calls the client's callback with the client's
// object; the destroy callback runs when the stream goes.
#include <new>

#include "host_errors.h"
#include "host_stream.h"

namespace qevhost {

namespace {

// Callbacks are optional. A method whose callback is missing returns an error naming it, and
// otherwise the callback's own result goes back unchanged.
class ClientStream : public HostStream {
 public:
  ClientStream(Broker::State* state, void* object,
               const ClientCallbacks& callbacks)
      : HostStream(state), object_(object), callbacks_(callbacks) {}
  ~ClientStream() override {
    // Runs exactly once for each stream that was not abandoned, so the client can free its object
    // here and must not do so elsewhere.
    if (callbacks_.destroy != nullptr) callbacks_.destroy(object_);
  }

  QEVError Read(uint32_t* count, void* buffer, uint32_t size) override {
    if (callbacks_.read == nullptr) return Missing("Read");
    return callbacks_.read(object_, count, buffer, size);
  }
  QEVError Write(const void* bytes, uint32_t count) override {
    if (callbacks_.write == nullptr) return Missing("Write");
    return callbacks_.write(object_, bytes, count);
  }
  QEVError CreateRewindable(QEVStream* out) override {
    if (callbacks_.create_rewindable == nullptr) {
      return Missing("CreateIndependentlyRewindableStream");
    }
    // The client's callback makes the new stream and fills `out` itself; nothing is wrapped or
    // copied here.
    return callbacks_.create_rewindable(object_, out);
  }
  QEVError Rewind() override {
    if (callbacks_.rewind == nullptr) return Missing("Rewind");
    return callbacks_.rewind(object_);
  }
  QEVError CreatePositionable(QEVStream* out) override {
    if (callbacks_.create_positionable == nullptr) {
      return Missing("CreateIndependentlyPositionableStream");
    }
    return callbacks_.create_positionable(object_, out);
  }
  QEVError Mark(uint32_t* position) override {
    if (callbacks_.mark == nullptr) return Missing("Mark");
    return callbacks_.mark(object_, position);
  }
  QEVError Seek(uint32_t position, int32_t origin) override {
    if (callbacks_.seek == nullptr) return Missing("Seek");
    return callbacks_.seek(object_, position, origin);
  }

  // The client's code may be gone with the broker: its object is abandoned.
  void Abandon() override { callbacks_.destroy = nullptr; }

 private:
  // For example, Seek without a callback gives "client stream has no Seek".
  QEVError Missing(const char* method) {
    return HostError(state(), std::string("client stream has no ") + method);
  }

  // Owned by the client and passed back as the first argument of each callback; the host does not
  // look inside.
  void* const object_;
  // A copy of the caller's struct, so Abandon can clear `destroy` in it without changing the
  // original.
  ClientCallbacks callbacks_;
};

}  // namespace

// Takes charge of `object` whether or not it succeeds. If the stream cannot be allocated, the
// destroy callback runs here, as no destructor ever will, and null is returned. The caller must
// therefore not destroy the object after a failure.
std::unique_ptr<HostStream> NewClientStream(Broker::State* state, void* object,
                                            const ClientCallbacks& callbacks) {
  std::unique_ptr<HostStream> stream(
      new (std::nothrow) ClientStream(state, object, callbacks));
  if (stream == nullptr && callbacks.destroy != nullptr) {
    callbacks.destroy(object);
  }
  return stream;
}

}  // namespace qevhost
