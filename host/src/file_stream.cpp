// The positionable file stream over a C stdio file, opened with one of the
// fopen modes "r", "r+", "w", "w+", "a", "a+", each optionally with "b".
// Independent copies share the open file, each with its own position; every
// operation seeks to the stream's own position first, and writes are flushed
// so that the file's contents are visible at once. A mode that may write
// does not follow a symbolic link in the last component (port::OpenFile).
//
// Stream positions are 32 bits, so a stream's file holds at most
// kMaxFileSize bytes: a longer file is refused at the open, and a write that
// would pass the limit writes nothing. Offsets in the file are 64-bit
// wherever the C library's are narrower (`long` is 32 bits on Windows).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#include "host_errors.h"
#include "host_stream.h"
#include "port.h"

namespace qevhost {

namespace {

// The most bytes a file stream's file may hold: its end is then the last
// position Mark can answer.
constexpr uint64_t kMaxFileSize = UINT32_MAX;

// fseek and ftell with 64-bit offsets; -1 (with errno) on failure.
int SeekFileTo(FILE* file, int64_t offset, int whence) {
#if defined(_WIN32)
  return _fseeki64(file, offset, whence);
#else
  return fseeko(file, static_cast<off_t>(offset), whence);
#endif
}

int64_t TellFile(FILE* file) {
#if defined(_WIN32)
  return _ftelli64(file);
#else
  return static_cast<int64_t>(ftello(file));
#endif
}

// The file's size in bytes, leaving its position at the end; -1 (with errno)
// on failure.
int64_t FileSize(FILE* file) {
  if (SeekFileTo(file, 0, SEEK_END) != 0) return -1;
  return TellFile(file);
}

enum class WriteAt { kPosition, kEnd };

struct SharedFile {
  SharedFile(FILE* file, std::string path, WriteAt write_at)
      : file(file), path(std::move(path)), write_at(write_at) {}
  ~SharedFile() { std::fclose(file); }
  std::mutex mutex;
  FILE* const file;
  const std::string path;
  // kEnd in the append modes, where every write goes to the end.
  const WriteAt write_at;
};

// Only an exact match counts, so a mode such as "rw" is refused before it reaches fopen.
bool IsOpenMode(std::string_view mode) {
  static const char* const kModes[] = {"r", "rb", "r+", "r+b", "rb+",
                                       "w", "wb", "w+", "w+b", "wb+",
                                       "a", "ab", "a+", "a+b", "ab+"};
  for (const char* known : kModes) {
    if (mode == known) return true;
  }
  return false;
}

std::string Reason(int error) { return std::strerror(error); }

class FileStream : public HostStream {
 public:
  FileStream(Broker::State* state, std::shared_ptr<SharedFile> file,
             uint32_t position)
      : HostStream(state), file_(std::move(file)), position_(position) {}

  // Reaching the end of the file is a success with a smaller count. In a 10-byte file at position
  // 8, a read of 5 gives 2 and moves to 10; the next read gives 0. On an error neither *count nor
  // position_ changes.
  QEVError Read(uint32_t* count, void* buffer, uint32_t size) override {
    std::lock_guard<std::mutex> lock(file_->mutex);
    // Besides finding this stream's place, the seek meets the C rule that a file open for update
    // must be repositioned between writing and reading.
    if (QEVError error = SeekFile(position_, SEEK_SET)) return error;
    const size_t n = std::fread(buffer, 1, size, file_->file);
    // A short count alone may just mean the end of the file; ferror tells a real failure. errno is
    // saved first because later library calls may change it.
    if (n < size && std::ferror(file_->file)) {
      const int error = errno;
      std::clearerr(file_->file);
      return Failure("cannot read", error);
    }
    std::clearerr(file_->file);
    // Added in 64 bits so the sum cannot wrap: 4294967290 plus 10 is 4294967300 and is refused,
    // where 32 bits would give 4.
    if (uint64_t{position_} + n > UINT32_MAX) {
      return HostError(state(),
                       "file stream '" + file_->path + "': past 4 GiB");
    }
    position_ += static_cast<uint32_t>(n);
    *count = static_cast<uint32_t>(n);
    return nullptr;
  }

  QEVError Write(const void* bytes, uint32_t count) override {
    std::lock_guard<std::mutex> lock(file_->mutex);
    uint64_t start = position_;
    if (file_->write_at == WriteAt::kEnd) {
      const int64_t size = FileSize(file_->file);
      if (size < 0) return Failure("cannot find the end of", errno);
      start = static_cast<uint64_t>(size);
    }
    if (start + count > kMaxFileSize) {
      return HostError(state(),
                       "file stream '" + file_->path + "': data would pass 4 GiB");
    }
    if (QEVError error = SeekFile(position_, SEEK_SET)) return error;
    if (count > 0 && std::fwrite(bytes, 1, count, file_->file) != count) {
      const int error = errno;
      std::clearerr(file_->file);
      return Failure("cannot write", error);
    }
    if (std::fflush(file_->file) != 0) {
      const int error = errno;
      std::clearerr(file_->file);
      return Failure("cannot write", error);
    }
    // In the append modes the bytes went to the end, wherever we were.
    return TakePosition();
  }

  // The copy starts at this stream's current position and moves on its own from there. Sharing
  // file_ keeps the file open for whichever of the two lives longer.
  QEVError CreatePositionable(QEVStream* out) override {
    std::unique_ptr<HostStream> copy(new (std::nothrow)
                                         FileStream(state(), file_, position_));
    if (copy == nullptr) return OutOfMemoryError(state());
    return PublishStream(state(), std::move(copy), StreamKind::kFile, out);
  }

  QEVError Mark(uint32_t* position) override {
    *position = position_;
    return nullptr;
  }

  QEVError Seek(uint32_t position, int32_t origin) override {
    std::lock_guard<std::mutex> lock(file_->mutex);
    const int64_t size = FileSize(file_->file);
    if (size < 0) return Failure("cannot find the end of", errno);
    std::string why;
    if (!ResolveSeek(position_, static_cast<uint64_t>(size), position, origin,
                     &position_, &why)) {
      return HostError(state(), "file stream '" + file_->path + "': " + why);
    }
    return nullptr;
  }

 private:
  QEVError SeekFile(int64_t offset, int whence) {
    if (SeekFileTo(file_->file, offset, whence) != 0) {
      return Failure("cannot seek in", errno);
    }
    return nullptr;
  }

  QEVError TakePosition() {
    const int64_t position = TellFile(file_->file);
    if (position < 0) return Failure("cannot tell the position in", errno);
    if (static_cast<uint64_t>(position) > kMaxFileSize) {
      return HostError(state(),
                       "file stream '" + file_->path + "': past 4 GiB");
    }
    position_ = static_cast<uint32_t>(position);
    return nullptr;
  }

  // The error number comes in as an argument, so errno is read before the string building here
  // could change it.
  QEVError Failure(const char* what, int error) {
    return HostError(state(), std::string(what) + " file '" + file_->path +
                                  "': " + Reason(error));
  }

  std::shared_ptr<SharedFile> file_;
  uint32_t position_;
};

}  // namespace

std::unique_ptr<HostStream> OpenFileStream(Broker::State* state,
                                           const char* path, const char* mode,
                                           std::string* error) {
  if (path == nullptr) {
    *error = "cannot open a file stream without a path";
    return nullptr;
  }
  if (mode == nullptr || !IsOpenMode(mode)) {
    *error = std::string("cannot open file '") + path + "': bad open mode '" +
             (mode != nullptr ? mode : "(null)") + "'";
    return nullptr;
  }
  std::string why;
  FILE* file = port::OpenFile(path, mode, &why);
  if (file == nullptr) {
    *error = std::string("cannot open file '") + path + "': " + why;
    return nullptr;
  }
  // Append modes start at the end, the others at the start; a file longer
  // than a position can mark is not opened.
  const int64_t size = FileSize(file);
  if (size < 0 || static_cast<uint64_t>(size) > kMaxFileSize) {
    const int reason = errno;
    std::fclose(file);
    *error = std::string("cannot open file '") + path + "': " +
             (size < 0 ? Reason(reason)
                       : std::to_string(size) +
                             " bytes, more than a stream position reaches "
                             "(4 GiB - 1)");
    return nullptr;
  }
  const WriteAt write_at = mode[0] == 'a' ? WriteAt::kEnd : WriteAt::kPosition;
  const uint32_t position =
      write_at == WriteAt::kEnd ? static_cast<uint32_t>(size) : 0;
  std::shared_ptr<SharedFile> shared;
  try {
    shared = std::make_shared<SharedFile>(file, path, write_at);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    error->clear();
    return nullptr;
  }
  std::unique_ptr<HostStream> stream(
      new (std::nothrow) FileStream(state, std::move(shared), position));
  if (stream == nullptr) error->clear();
  return stream;
}

}  // namespace qevhost
