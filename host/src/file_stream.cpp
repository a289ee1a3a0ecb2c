// The positionable file stream over a C stdio file, opened with one of the
// fopen modes "r", "r+", "w", "w+", "a", "a+", each optionally with "b".
// Independent copies share the open file, each with its own position; every
// operation seeks to the stream's own position first, and writes are flushed
// so that the file's contents are visible at once.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#include "host_errors.h"
#include "host_stream.h"

namespace qevhost {

namespace {

// The one open file behind a stream and its copies. They own it jointly through shared_ptr, so it
// is closed when the last of them goes.
struct SharedFile {
  SharedFile(FILE* file, std::string path)
      : file(file), path(std::move(path)) {}
  ~SharedFile() { std::fclose(file); }
  // Held across a whole seek and transfer, because the FILE has a single position that another
  // copy could move in between.
  std::mutex mutex;
  FILE* const file;
  const std::string path;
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
    if (QEVError error = SeekFile(position_, SEEK_SET)) return error;
    // A partial write is reported as a failure and leaves position_ where it was, though some
    // bytes may have reached the file. A count of 0 skips fwrite, so the buffer is not touched.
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
    // The size is measured afresh on each call, as any copy may have lengthened the file. Leaving
    // the FILE at its end does no harm, because Read and Write seek to position_ first.
    if (QEVError error = SeekFile(0, SEEK_END)) return error;
    const long size = std::ftell(file_->file);
    if (size < 0) return Failure("cannot find the end of", errno);
    std::string why;
    if (!ResolveSeek(position_, static_cast<uint64_t>(size), position, origin,
                     &position_, &why)) {
      return HostError(state(), "file stream '" + file_->path + "': " + why);
    }
    return nullptr;
  }

 private:
  // Call with the mutex held. As elsewhere in this class, a null result means success.
  QEVError SeekFile(long offset, int whence) {
    if (std::fseek(file_->file, offset, whence) != 0) {
      return Failure("cannot seek in", errno);
    }
    return nullptr;
  }

  // Asks the FILE where it ended up instead of adding the count: an append stream at position 4 of
  // a 100-byte file that writes 10 bytes ends at 110, not 14.
  QEVError TakePosition() {
    const long position = std::ftell(file_->file);
    if (position < 0) return Failure("cannot tell the position in", errno);
    if (static_cast<unsigned long>(position) > UINT32_MAX) {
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

// A null result comes with a reason in *error, or with *error empty when memory ran out.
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
  // C does not require fopen to set errno, so it is zeroed here and a failure that leaves it at 0
  // is reported as EINVAL.
  errno = 0;
  FILE* file = std::fopen(path, mode);
  if (file == nullptr) {
    *error = std::string("cannot open file '") + path +
             "': " + Reason(errno != 0 ? errno : EINVAL);
    return nullptr;
  }
  std::shared_ptr<SharedFile> shared;
  try {
    shared = std::make_shared<SharedFile>(file, path);
  } catch (const std::bad_alloc&) {
    // No SharedFile exists yet to close the file, so it has to be closed by hand on this path
    // only.
    std::fclose(file);
    error->clear();
    return nullptr;
  }
  // Append modes start at the end, the others at the start.
  uint32_t position = 0;
  // The first letter is enough, since IsOpenMode has already limited the modes. If the end cannot
  // be found or does not fit 32 bits, the position stays 0.
  if (mode[0] == 'a' && std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (end > 0 && static_cast<unsigned long>(end) <= UINT32_MAX) {
      position = static_cast<uint32_t>(end);
    }
  }
  std::unique_ptr<HostStream> stream(
      new (std::nothrow) FileStream(state, std::move(shared), position));
  // The file needs no closing here: the last shared_ptr to it goes away on return and closes it.
  if (stream == nullptr) error->clear();
  return stream;
}

}  // namespace qevhost
