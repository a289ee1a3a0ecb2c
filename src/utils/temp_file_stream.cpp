#include "utils/temp_file_stream.h"

#include <utility>

#include "platform/files.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "utils/dir_client.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVPositionableStream;
using QEV_T_MT::ThrowIfError;

namespace {

QEV_T_MT::QEVOptionalStreamFactory RequireStreamFactory() {
  QEV_T_MT::QEVOptionalStreamFactory factory = QEV_T_MT::GetStreamFactory();
  if (!factory) QEV_T_MT::ThrowMissingInterface();
  return factory;
}

QEVStream OpenFileStream(const std::string& path, const char* mode) {
  QEVStream stream = nullptr;
  ThrowIfError(RequireStreamFactory()->NewPositionableFileStream(
      &stream, path.c_str(), mode));
  return stream;
}

}  // namespace

TempFileStream::TempFileStream(std::string&& path, const char* mode,
                               const QEV_T_MT::CQEVContainerRef& dir,
                               const QEV_T_MT::CQEVStringAtom& name)
    : inner_(OpenFileStream(path, mode)),
      path_(std::move(path)),
      dir_(dir),
      name_(name) {}

TempFileStream::~TempFileStream() {
  // The file is closed first, by giving the file stream up, so that
  // platforms which cannot delete an open file (Windows) can delete it.
  inner_.ReleaseStream();
  RemoveReservedFile(dir_, name_, path_);
}

void RemoveReservedFile(const QEV_T_MT::CQEVContainerRef& dir,
                        const QEV_T_MT::CQEVStringAtom& name,
                        const std::string& path) noexcept {
  try {
    if (!ClientDeleteIsOwn()) {
      ClientDelete(dir, name);
      return;
    }
  } catch (...) {
    return;
  }
  qev_platform::RemoveFile(path.c_str());
}

uint32_t TempFileStream::Read(void* buffer, uint32_t size) {
  return inner_.Read(buffer, size);
}

void TempFileStream::Write(const void* bytes, uint32_t count) {
  inner_.Write(bytes, count);
}

void TempFileStream::Rewind() { Seek(0, 0); }

QEVStream TempFileStream::CreateIndependentlyPositionableStream() {
  throw QEV_T_MT::CQEVError(
      "TempFileStream::CreateIndependentlyPositionableStream not implemented",
      "");
}

void TempFileStream::Seek(uint32_t position, int32_t second) {
  inner_.Seek(position, second);
}

uint32_t TempFileStream::Mark() { return inner_.Mark(); }

}  // namespace NQEVUtilsImpl
