#include "utils/temp_file_stream.h"

#include <utility>

#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "utils/dir_client.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVContainerRef;
using QEV_T_MT::CQEVPositionableStream;
using QEV_T_MT::CQEVStringAtom;
using QEV_T_MT::ThrowIfError;

namespace {

QEV_T_MT::QEVOptionalStreamFactory RequireStreamFactory() {
  QEV_T_MT::QEVOptionalStreamFactory factory = QEV_T_MT::GetStreamFactory();
  if (!factory) QEV_T_MT::ThrowMissingInterface();
  return factory;
}

QEVStream OpenFileStream(const CQEVContainerRef& dir,
                         const CQEVStringAtom& name, const char* mode) {
  const CQEVStringAtom path = ClientGetFilePathSpec(dir, name);
  QEVStream stream = nullptr;
  ThrowIfError(RequireStreamFactory()->NewPositionableFileStream(
      &stream, path.Text(), mode));
  return stream;
}

}  // namespace

TempFileStream::TempFileStream(CQEVContainerRef dir, CQEVStringAtom name,
                               const char* mode)
    : dir_(std::move(dir)),
      name_(std::move(name)),
      inner_(OpenFileStream(dir_, name_, mode)) {}

TempFileStream::~TempFileStream() {
  // The file is closed first, by giving the file stream up, so that
  // platforms which cannot delete an open file (Windows) can delete it.
  inner_.ReleaseStream();
  try {
    ClientDelete(dir_, name_);
  } catch (...) {
  }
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
