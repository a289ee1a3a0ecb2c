/*
 * Reads and writes whole files through POSIX descriptors, with "-" standing for the standard
 * streams, and tells input kinds apart by content first and name second. Failures come back as
 * false plus a finished message built from the saved errno value. The standard descriptors are
 * never closed here, only those opened here.
 */
#include "input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "progress.h"

#if defined(_WIN32)
// Files are bytes: no line-end translation, no end at a control-Z.
constexpr int kBinary = O_BINARY;
#else
constexpr int kBinary = 0;
#endif

namespace qevtool {

const char* FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::kText:
      return "text";
    case FileKind::kTypeA:
      return "typea";
    case FileKind::kJson:
      return "json";
    case FileKind::kJsonLines:
      return "json-lines";
  }
  return "text";
}

bool ParseFileKind(std::string_view name, FileKind* kind) {
  // Compares against FileKindName, so both directions share one spelling; *kind stays untouched
  // when nothing matches.
  for (FileKind k : {FileKind::kText, FileKind::kTypeA, FileKind::kJson,
                     FileKind::kJsonLines}) {
    if (name == FileKindName(k)) {
      *kind = k;
      return true;
    }
  }
  return false;
}

std::string DisplayName(const std::string& path) {
  return path == "-" ? "<stdin>" : path;
}

namespace {

std::string Failure(const char* verb, const std::string& path, int error) {
  return std::string("cannot ") + verb + " " + DisplayName(path) + ": " +
         std::strerror(error);
}

}  // namespace

bool ReadInputFile(const std::string& path, std::string* bytes,
                   std::string* error, Progress* progress) {
  const bool is_stdin = path == "-";
  const int fd = is_stdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | kBinary);
  if (fd < 0) {
    *error = Failure("read", path, errno);
    return false;
  }
  // Zeroed so that, if fstat fails, the input counts as neither directory nor regular file and is
  // simply read without a size.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    if (!is_stdin) ::close(fd);
    *error = Failure("read", path, EISDIR);
    return false;
  }
  const bool regular = S_ISREG(status.st_mode);
  // The size only serves the progress display and the reservation; the loop reads until read
  // answers 0, so a file that has grown is still taken whole.
  const uint64_t total = regular ? static_cast<uint64_t>(status.st_size) : 0;
  if (progress != nullptr && regular) progress->Begin(DisplayName(path), total);
  bytes->clear();
  if (regular) bytes->reserve(static_cast<size_t>(total));
  char block[1 << 16];
  int failure = 0;
  for (;;) {
    const ssize_t count = ::read(fd, block, sizeof block);
    if (count < 0) {
      // A signal interrupted the call before any byte arrived, so it is repeated.
      if (errno == EINTR) continue;
      // Saved at once, because the close below may overwrite errno.
      failure = errno;
      break;
    }
    if (count == 0) break;
    bytes->append(block, static_cast<size_t>(count));
    if (progress != nullptr && regular) progress->Update(bytes->size());
  }
  if (!is_stdin) ::close(fd);
  if (failure != 0) {
    *error = Failure("read", path, failure);
    return false;
  }
  return true;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes,
                     std::string* error) {
  const bool is_stdout = path == "-";
  const int fd = is_stdout ? STDOUT_FILENO
                           : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kBinary,
                                    0666);
  if (fd < 0) {
    *error = Failure("write", path == "-" ? "<stdout>" : path, errno);
    return false;
  }
  int failure = 0;
  size_t done = 0;
  // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next round offers the
  // remaining 5904.
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    done += static_cast<size_t>(count);
  }
  // Some write errors surface only at close, so its result counts too, but an earlier failure
  // keeps precedence.
  if (!is_stdout && ::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    *error = Failure("write", is_stdout ? "<stdout>" : path, failure);
    return false;
  }
  return true;
}

FileKind DetectFileKind(const std::string& path, std::string_view bytes) {
  size_t start = 0;
  while (start < bytes.size() && bytes[start] == ' ') ++start;
  constexpr std::string_view kHeader = "POSStreamer";
  // The header outranks the name: a stream that starts with it is TypeA even when the path ends in
  // ".json".
  if (bytes.substr(start, kHeader.size()) == kHeader) return FileKind::kTypeA;
  auto ends_in = [&](std::string_view suffix) {
    // The path must be longer than the suffix, so a file named just ".json" is taken as text.
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (ends_in(".json")) return FileKind::kJson;
  if (ends_in(".jsonl")) return FileKind::kJsonLines;
  return FileKind::kText;
}

}  // namespace qevtool
