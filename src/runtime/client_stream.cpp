/*
 * Lets the broker drive a C++ stream object through plain callbacks. NewClientStreamFor hands the
 * factory the object together with the callbacks; each callback casts the object pointer back and
 * calls the matching virtual method. Those that answer a QEVError run inside the error-returning
 * boundary, so exceptions reach the broker as host errors. Ownership passes to the broker at the
 * factory call, and DestroyCallback ends the object's life.
 */
#include "runtime/client_stream.h"

#include "qev/stream.h"
#include "runtime/boundary.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace QEV_T_MT {
namespace {

// The broker calls these with the object given to NewClientStreamFor.
QEVClientPositionableStream* StreamOf(void* object) {
  // The cast is exact only because NewClientStreamFor passes a QEVClientPositionableStream pointer
  // as the void pointer; passing a pointer of another class in the hierarchy would break it.
  return static_cast<QEVClientPositionableStream*>(object);
}

QEVError QEV_CALL ReadCallback(void* object, uint32_t* outCount, void* buffer,
                               uint32_t size) {
  // The count is cleared first, so a Read that raises leaves 0 and not a stale number beside the
  // error.
  return ErrorReturningBoundary([&] {
    *outCount = 0;
    *outCount = StreamOf(object)->Read(buffer, size);
  });
}

QEVError QEV_CALL WriteCallback(void* object, const void* bytes,
                                uint32_t count) {
  return ErrorReturningBoundary([&] { StreamOf(object)->Write(bytes, count); });
}

QEVError QEV_CALL CreateRewindableCallback(void* object, QEVStream* out) {
  return ErrorReturningBoundary(
      [&] { *out = StreamOf(object)->CreateIndependentlyRewindableStream(); });
}

QEVError QEV_CALL RewindCallback(void* object) {
  return ErrorReturningBoundary([&] { StreamOf(object)->Rewind(); });
}

QEVError QEV_CALL CreatePositionableCallback(void* object, QEVStream* out) {
  return ErrorReturningBoundary([&] {
    *out = StreamOf(object)->CreateIndependentlyPositionableStream();
  });
}

QEVError QEV_CALL MarkCallback(void* object, uint32_t* outPosition) {
  // As in ReadCallback, a raising Mark leaves position 0 behind.
  return ErrorReturningBoundary([&] {
    *outPosition = 0;
    *outPosition = StreamOf(object)->Mark();
  });
}

QEVError QEV_CALL SeekCallback(void* object, uint32_t position,
                               int32_t second) {
  return ErrorReturningBoundary(
      [&] { StreamOf(object)->Seek(position, second); });
}

void QEV_CALL DestroyCallback(void* object) {
  // The virtual destructor makes this delete destroy the whole derived stream and return its block
  // to the host memory.
  if (object != nullptr) delete StreamOf(object);
}

// Deletes the object unless ownership has passed to the broker.
class PendingObject {
 public:
  explicit PendingObject(QEVClientPositionableStream* object)
      : object_(object) {}
  ~PendingObject() { delete object_; }
  // Clearing the member turns the destructor's delete into a no-op.
  QEVClientPositionableStream* Release() {
    QEVClientPositionableStream* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  QEVClientPositionableStream* object_;
};

}  // namespace

QEVStream QEVClientPositionableStream::CreateIndependentlyRewindableStream() {
  // A positionable stream can also be rewound, so one creating method serves both requests.
  return CreateIndependentlyPositionableStream();
}

QEVStream NewClientStreamFor(QEVClientPositionableStream* object) {
  // The guard comes before the factory lookup, so the object is deleted both when the lookup
  // raises and when it finds no factory.
  PendingObject pending(object);
  QEVOptionalStreamFactory factory = GetStreamFactory();
  if (!factory) return nullptr;
  QEVStream stream = nullptr;
  // Release runs while the arguments are evaluated, before the factory is entered. An error raised
  // afterwards therefore does not delete an object that the broker already owns.
  ThrowIfError(factory->NewClientPositionableStream(
      &stream, pending.Release(), ReadCallback, WriteCallback,
      CreateRewindableCallback, RewindCallback, CreatePositionableCallback,
      MarkCallback, SeekCallback, DestroyCallback));
  return stream;
}

}  // namespace QEV_T_MT
