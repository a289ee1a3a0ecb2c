// The stream factory and the stream methods shared by every host stream.
#include <new>
#include <string>

#include "containers.h"
#include "host_errors.h"
#include "host_stream.h"
#include "procs.h"
#include "qevhost/host_procs.h"
#include "shared_buffers.h"
#include "state.h"

namespace qevhost {

namespace {

// The HostStream of a live stream container, or an error for the caller.
QEVError FindStream(Broker::State* state, QEVStream handle,
                    HostStream** stream) {
  // A fast broker has no arena lookup to fall back on, so null is refused before the handle can be
  // trusted as a record.
  if (handle == nullptr) return HostError(state, "null stream");
  ContainerRecord* container = state->checked
                                   ? state->container_arena.Find(handle)
                                   : Trusted<ContainerRecord>(handle);
  // Both modes end in this check word. A checked broker gets null from the arena for an unknown
  // handle, which counts as kDead; a fast broker reads the word straight from the memory the
  // handle points to.
  const uint32_t check =
      container != nullptr
          ? ContainerKind(container->check.load(std::memory_order_acquire))
          : kDead;
  // A live container of another kind gets its own message, so that a wrong handle type is not
  // mistaken for a released stream.
  if (check == kLiveContainer) {
    return HostError(state, "the container is not a host stream");
  }
  if (check != kLiveStream) return DeadHandleError(state, "stream");
  *stream = static_cast<HostStream*>(container->primary.instance);
  // The caller gets a borrowed pointer: no reference is taken here, so the stream must be kept
  // alive by the client's own reference until the method returns.
  return nullptr;
}

// Runs a factory that may be made to fail. `make` answers the stream or null
// with an error of its own in *error. A client object given with `destroy`
// is the host's from the call on: every way that makes no stream destroys it.
template <class Make>
QEVError Produce(QEVStream* out, StreamKind kind, Make make,
                 QEVClientDestroyCb destroy = nullptr, void* object = nullptr) {
  // Cleared before any test, so that the early returns below leave a null stream behind.
  if (out != nullptr) *out = nullptr;
  Broker::State* state = CurrentState();
  // The order of the tests matters: Fails counts a call, so calls without a broker or without an
  // output do not move the fault point's count.
  if (state == nullptr || out == nullptr ||
      state->Fails(Facility::kStreamFactory)) {
    if (destroy != nullptr) destroy(object);
    // Errors are made from the state, so without a broker the answer is null, as for success, and
    // only the null *out tells that no stream was made.
    if (state == nullptr) return nullptr;
    return out == nullptr ? HostError(state, "stream factory: null output")
                          : OutOfMemoryError(state);
  }
  QEVError error = nullptr;
  std::unique_ptr<HostStream> stream = make(state, &error);
  // A null stream with no error set is taken to mean that memory ran out; a `make` that fails for
  // another reason must set *error.
  if (stream == nullptr)
    return error != nullptr ? error : OutOfMemoryError(state);
  return PublishStream(state, std::move(stream), kind, out);
}

// Makes a client stream of any kind. The destroy callback goes both to Produce, for failures
// before the lambda runs, and into the callbacks, for the time after; the two never overlap, since
// Produce returns early without calling the lambda.
QEVError NewClient(QEVStream* out, void* object,
                   const ClientCallbacks& callbacks, StreamKind kind,
                   bool complete) {
  return Produce(
      out, kind,
      [&](Broker::State* state, QEVError* error) {
        if (!complete) {
          // Produce no longer destroys the object once the lambda has started, so this refusal
          // must do it itself. The destroy callback is optional.
          if (callbacks.destroy != nullptr) callbacks.destroy(object);
          *error = HostError(state, "client stream: a callback is null");
          return std::unique_ptr<HostStream>();
        }
        return NewClientStream(state, object, callbacks);
      },
      callbacks.destroy, object);
}

}  // namespace

// Wraps a stream in a container of its kind and hands out the handle. It owns the stream from the
// call on: if no container can be made, the unique_ptr deletes the stream on return and *out is
// not written. `kind` indexes stream_signatures, so the enumerators must stay within 0 to
// kStreamKinds - 1.
QEVError PublishStream(Broker::State* state, std::unique_ptr<HostStream> stream,
                       StreamKind kind, QEVStream* out) {
  ContainerRecord* container;
  if (!MakeContainer(state, stream.get(), state->stream_impl_name,
                     &DestroyHostStream,
                     state->stream_signatures[static_cast<int>(kind)],
                     kLiveStream, nullptr, &container)) {
    return OutOfMemoryError(state);
  }
  // Only now does the container own the stream, to be deleted through DestroyHostStream; releasing
  // it earlier would leak it when MakeContainer fails.
  stream.release();
  *out = QEVContainerAsStream(Handle(container));
  return nullptr;
}

// The container's destructor procedure. The pointer is the HostStream* that PublishStream stored,
// so it must be cast back to exactly that type.
void QEV_CALL DestroyHostStream(void* stream) {
  delete static_cast<HostStream*>(stream);
}

// Works out the target of a seek in 64 bits, so that neither a negative nor a too large sum wraps.
// On failure *why is set and *result is left alone. The target is not compared with `size`: a
// position past the end is accepted here.
bool ResolveSeek(uint64_t current, uint64_t size, uint32_t position,
                 int32_t origin, uint32_t* result, std::string* why) {
  int64_t target;
  switch (origin) {
    case QEV_SEEK_FROM_START:
      // From the start the position is unsigned, so 0xFFFFFFFC means byte 4294967292.
      target = position;
      break;
    case QEV_SEEK_FROM_CURRENT:
      // Here the same 32 bits are a signed distance: with current 10, position 0xFFFFFFFC is -4
      // and the target is 6.
      target = static_cast<int64_t>(current) + static_cast<int32_t>(position);
      break;
    case QEV_SEEK_FROM_END:
      target = static_cast<int64_t>(size) + static_cast<int32_t>(position);
      break;
    default:
      *why = "unknown seek origin " + std::to_string(origin);
      return false;
  }
  // Positions are 32 bits wide: 4294967295 still passes, one more is refused, and so is -1.
  if (target < 0 || target > INT64_C(0xFFFFFFFF)) {
    *why = "seek to position " + std::to_string(target) + " is out of range";
    return false;
  }
  *result = static_cast<uint32_t>(target);
  return true;
}

namespace procs {

QEVError QEV_CALL NewPositionableMemoryStream(QEVStream* out) {
  // The error parameter is unused: a null stream becomes Produce's out-of-memory error.
  return Produce(out, StreamKind::kMemory, [](Broker::State* state, QEVError*) {
    return NewMemoryStream(state);
  });
}

QEVError QEV_CALL NewPositionableBufferStream(QEVStream* out,
                                              QEVSharedBuff handle) {
  return Produce(out, StreamKind::kBuffer,
                 [handle](Broker::State* state, QEVError* error) {
                   // A null handle skips the lookup and gets the same error as a buffer that is no
                   // longer live.
                   BufferRecord* buffer =
                       handle != nullptr ? LiveBuffer(state, handle) : nullptr;
                   if (buffer == nullptr) {
                     *error = HostError(state, "buffer stream: no live buffer");
                     return std::unique_ptr<HostStream>();
                   }
                   return NewBufferStream(state, buffer);
                 });
}

QEVError QEV_CALL NewPositionableFileStream(QEVStream* out, const char* path,
                                            const char* mode) {
  return Produce(out, StreamKind::kFile,
                 [path, mode](Broker::State* state, QEVError* error) {
                   std::string why;
                   auto stream = OpenFileStream(state, path, mode, &why);
                   // An empty `why` leaves the error null, which Produce then reports as out of
                   // memory.
                   if (stream == nullptr && !why.empty()) {
                     *error = HostError(state, why);
                   }
                   return stream;
                 });
}

QEVError QEV_CALL NewClientSimpleStream(QEVStream* out, void* object,
                                        QEVClientReadCb read,
                                        QEVClientWriteCb write,
                                        QEVClientDestroyCb destroy) {
  ClientCallbacks callbacks;
  callbacks.read = read;
  callbacks.write = write;
  callbacks.destroy = destroy;
  // Only the callbacks this kind cannot do without are tested; `destroy` may be null.
  return NewClient(out, object, callbacks, StreamKind::kClientSimple,
                   read != nullptr && write != nullptr);
}

QEVError QEV_CALL NewClientRewindableStream(
    QEVStream* out, void* object, QEVClientReadCb read, QEVClientWriteCb write,
    QEVClientCreateIndependentlyRewindableStreamCb createRewindable,
    QEVClientRewindCb rewind, QEVClientDestroyCb destroy) {
  ClientCallbacks callbacks;
  callbacks.read = read;
  callbacks.write = write;
  callbacks.create_rewindable = createRewindable;
  callbacks.rewind = rewind;
  callbacks.destroy = destroy;
  return NewClient(out, object, callbacks, StreamKind::kClientRewindable,
                   read && write && createRewindable && rewind);
}

QEVError QEV_CALL NewClientPositionableStream(
    QEVStream* out, void* object, QEVClientReadCb read, QEVClientWriteCb write,
    QEVClientCreateIndependentlyRewindableStreamCb createRewindable,
    QEVClientRewindCb rewind,
    QEVClientCreateIndependentlyPositionableStreamCb createPositionable,
    QEVClientMarkCb mark, QEVClientSeekCb seek, QEVClientDestroyCb destroy) {
  // Filled by position, so this order must follow that of the fields of ClientCallbacks.
  ClientCallbacks callbacks{
      read, write, createRewindable, rewind, createPositionable,
      mark, seek,  destroy};
  return NewClient(out, object, callbacks, StreamKind::kClientPositionable,
                   read && write && createRewindable && rewind &&
                       createPositionable && mark && seek);
}

QEVError QEV_CALL StreamRead(QEVStream handle, uint32_t* outCount, void* buffer,
                             uint32_t size) {
  // Zeroed first, so that a caller who gets an error, or calls without a broker, sees no bytes
  // read.
  if (outCount != nullptr) *outCount = 0;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (outCount == nullptr) return HostError(state, "Read: null count");
  HostStream* stream = nullptr;
  if (QEVError error = FindStream(state, handle, &stream)) return error;
  // A null buffer is allowed for a read of 0 bytes. The test comes after FindStream, so a bad
  // handle is reported first.
  if (buffer == nullptr && size > 0)
    return HostError(state, "Read: null buffer");
  return stream->Read(outCount, buffer, size);
}

QEVError QEV_CALL StreamWrite(QEVStream handle, const void* bytes,
                              uint32_t count) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  HostStream* stream = nullptr;
  if (QEVError error = FindStream(state, handle, &stream)) return error;
  // As in StreamRead, null is accepted when there is nothing to transfer.
  if (bytes == nullptr && count > 0)
    return HostError(state, "Write: null bytes");
  return stream->Write(bytes, count);
}

QEVError QEV_CALL StreamCreateRewindable(QEVStream handle, QEVStream* out) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  // Refused before the handle is looked up, so a call with both a null output and a dead handle
  // reports the output.
  if (out == nullptr)
    return HostError(state, "CreateIndependentlyRewindableStream: null output");
  HostStream* stream = nullptr;
  if (QEVError error = FindStream(state, handle, &stream)) return error;
  return stream->CreateRewindable(out);
}

QEVError QEV_CALL StreamRewind(QEVStream handle) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  HostStream* stream = nullptr;
  if (QEVError error = FindStream(state, handle, &stream)) return error;
  return stream->Rewind();
}

QEVError QEV_CALL StreamCreatePositionable(QEVStream handle, QEVStream* out) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (out == nullptr)
    return HostError(state,
                     "CreateIndependentlyPositionableStream: null output");
  HostStream* stream = nullptr;
  if (QEVError error = FindStream(state, handle, &stream)) return error;
  return stream->CreatePositionable(out);
}

QEVError QEV_CALL StreamMark(QEVStream handle, uint32_t* outPosition) {
  // Position 0 stands when there is no broker or the handle is refused.
  if (outPosition != nullptr) *outPosition = 0;
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  if (outPosition == nullptr) return HostError(state, "Mark: null output");
  HostStream* stream = nullptr;
  if (QEVError error = FindStream(state, handle, &stream)) return error;
  return stream->Mark(outPosition);
}

// `second` is the seek origin, one of the QEV_SEEK_FROM_ values. The position stays unsigned in
// the signature even for backward moves; ResolveSeek shows how its bits are read for each origin.
QEVError QEV_CALL StreamSeek(QEVStream handle, uint32_t position,
                             int32_t second) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  HostStream* stream = nullptr;
  if (QEVError error = FindStream(state, handle, &stream)) return error;
  return stream->Seek(position, second);
}

}  // namespace procs
}  // namespace qevhost
