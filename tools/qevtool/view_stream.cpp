#include "view_stream.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "qevhost/handles.h"

namespace qevtool {
namespace {

QEVError StreamError(const std::string& message) {
  return qevhost::NewError(message.c_str(), "qevtool", 0);
}

}  // namespace

std::string ViewStream::Open(qevhost::Broker& broker, std::string_view bytes,
                             uint32_t reach, QEVStream* stream,
                             ViewStream** object) {
  *stream = nullptr;
  *object = nullptr;
  auto factory = broker.Find<QEVNewClientPositionableStreamProc>(
      QEV_STREAM_FACTORY_INTERFACE, "NewClientPositionableStream",
      "QEVNewClientPositionableStreamProc");
  if (factory == nullptr) return "the host makes no client streams";
  auto* view = new (std::nothrow) ViewStream(bytes, reach);
  if (view == nullptr) return "out of memory";
  // From here on the host deletes the object, also when the call fails.
  QEVError error = factory(stream, view, &Read, &Write, &Copy, &Rewind, &Copy,
                           &Mark, &Seek, &Destroy);
  if (error != nullptr) {
    *stream = nullptr;
    return qevhost::TakeErrorMessage(error);
  }
  *object = view;
  return "";
}

uint64_t ViewStream::End() const {
  return std::min<uint64_t>(bytes_.size(), base_ + reach_);
}

QEVError QEV_CALL ViewStream::Read(void* object, uint32_t* count, void* buffer,
                                   uint32_t size) {
  auto* view = static_cast<ViewStream*>(object);
  const uint64_t end = view->End();
  if (view->position_ >= end && end < view->bytes_.size() && size > 0) {
    return StreamError("an object that starts at byte " +
                       std::to_string(view->base_) + " runs past " +
                       std::to_string(view->reach_) +
                       " bytes, the most a stream position reaches");
  }
  const uint64_t left = end > view->position_ ? end - view->position_ : 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, left));
  if (n > 0) std::memcpy(buffer, view->bytes_.data() + view->position_, n);
  view->position_ += n;
  *count = n;
  return nullptr;
}

QEVError QEV_CALL ViewStream::Write(void*, const void*, uint32_t) {
  return StreamError("the tool's input stream is read-only");
}

QEVError QEV_CALL ViewStream::Copy(void*, QEVStream*) {
  return StreamError("the tool's input stream has no independent copies");
}

QEVError QEV_CALL ViewStream::Rewind(void* object) {
  return Seek(object, 0, 0);
}

QEVError QEV_CALL ViewStream::Mark(void* object, uint32_t* position) {
  auto* view = static_cast<ViewStream*>(object);
  assert(view->position_ - view->base_ <= view->reach_);
  *position = static_cast<uint32_t>(view->position_ - view->base_);
  return nullptr;
}

QEVError QEV_CALL ViewStream::Seek(void* object, uint32_t position,
                                   int32_t origin) {
  auto* view = static_cast<ViewStream*>(object);
  if (origin != 0) {
    return StreamError("the tool's input stream seeks from the start only");
  }
  if (view->base_ + position > view->End()) {
    return StreamError("seek to position " + std::to_string(position) +
                       " past the end");
  }
  view->position_ = view->base_ + position;
  return nullptr;
}

void QEV_CALL ViewStream::Destroy(void* object) {
  delete static_cast<ViewStream*>(object);
}

}  // namespace qevtool
