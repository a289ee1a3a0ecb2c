// The directory utilities and temporary-file streams with arbitrary names,
// in a scratch directory that is the process's temporary and current
// directory. The input is a list of operations: a byte that chooses the
// operation, then its texts, each up to a zero byte. The names are not
// normalised by the module; the target skips every operation that would
// write or remove outside the scratch directory by what the names say (a
// ".." that climbs out of it, an absolute name after the empty directory
// text), and checks after each input that nothing appeared beside the
// scratch directory, that no descriptor was left open, and that a
// temporary-file stream's file went with the stream.
#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "qev/qev.h"
#include "support/proc_table.h"

namespace {

QEV_TEST_PROC_TABLE(DirProcs, QEV_UTILS_DIR_INTERFACE, QEV_UTILS_DIR_METHODS);
QEV_TEST_PROC_TABLE(TempFileStreamProcs, QEV_UTILS_TEMP_FILE_STREAM_FACTORY,
                    QEV_UTILS_TEMP_FILE_STREAM_METHODS);

constexpr int kMaxOperations = 16;

// The names in a directory, without "." and "..".
std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

// The input, read as operation bytes and zero-terminated texts.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t Byte() { return done() ? 0 : data_[at_++]; }
  std::string Text() {
    std::string text;
    while (at_ < size_ && data_[at_] != 0) text += static_cast<char>(data_[at_++]);
    if (at_ < size_) ++at_;
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct State {
  qev_fuzz::FuzzHost host;
  DirProcs dirs;
  TempFileStreamProcs temp_files;
  std::string fence;    // holds the scratch directory and nothing else
  std::string scratch;  // fence + "/scratch", without a trailing separator
  size_t descriptors = 0;  // open before the input

  State() : dirs(host.broker()), temp_files(host.broker()) {
    qev_fuzz::Check(dirs.complete() && temp_files.complete(),
                    "directory utilities not published");
    const char* tmpdir = getenv("TMPDIR");
    std::string pattern = std::string(tmpdir != nullptr && *tmpdir ? tmpdir
                                                                   : "/tmp") +
                          "/qev-fuzz-XXXXXX";
    qev_fuzz::Check(mkdtemp(&pattern[0]) != nullptr, "no fence directory");
    char resolved[PATH_MAX];
    qev_fuzz::Check(realpath(pattern.c_str(), resolved) != nullptr,
                    "no fence path");
    fence = resolved;
    scratch = fence + "/scratch";
    Reset();
    qev_fuzz::Check(setenv("TMPDIR", scratch.c_str(), 1) == 0, "no TMPDIR");
    qev_fuzz::Check(chdir(scratch.c_str()) == 0, "no working directory");
  }

  ~State() {
    if (chdir("/") != 0) return;
    nftw(fence.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  // The scratch directory as every input finds it: a subdirectory "d" and
  // a file "f".
  void Reset() {
    nftw(scratch.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    qev_fuzz::Check(mkdir(scratch.c_str(), 0700) == 0 &&
                        mkdir((scratch + "/d").c_str(), 0700) == 0,
                    "cannot make the scratch directory");
    FILE* file = fopen((scratch + "/f").c_str(), "w");
    qev_fuzz::Check(file != nullptr, "cannot make a scratch file");
    fclose(file);
  }

  // What the module composes from a directory text and a name.
  static std::string Compose(const std::string& directory,
                             const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
  }

  // True when `path` (relative ones from the working directory, the
  // scratch directory) names something strictly inside the scratch
  // directory, never climbing out of it on the way.
  bool Inside(const std::string& path) const {
    const std::string absolute = path[0] == '/' ? path : scratch + "/" + path;
    if (absolute.compare(0, scratch.size() + 1, scratch + "/") != 0) {
      return false;
    }
    int depth = 0;
    size_t at = scratch.size() + 1;
    while (at <= absolute.size()) {
      size_t end = absolute.find('/', at);
      if (end == std::string::npos) end = absolute.size();
      const std::string part = absolute.substr(at, end - at);
      if (part == "..") {
        if (--depth < 0) return false;
      } else if (!part.empty() && part != ".") {
        ++depth;
      }
      at = end + 1;
    }
    return depth > 0;
  }

  // Takes an error the module answered and releases it.
  static bool Failed(QEVError error) {
    if (error == nullptr) return false;
    const qevhost::ErrorInfo info = qevhost::TakeError(error);
    qev_fuzz::Check(!info.message.empty(), "an error without a message");
    return true;
  }

  // Runs one operation on the directory object `dir` whose text is
  // `directory`.
  void Operate(Input& input, uint8_t op, QEVContainer dir,
               const std::string& directory) {
    switch (op % 6) {
      case 0: {  // FileExists: reads only, any name
        const std::string name = input.Text();
        const qevhost::Atom atom(name);
        unsigned char flag = 2;
        if (!Failed(dirs.FileExists(&flag, dir, atom.get()))) {
          qev_fuzz::Check(flag == 0 || flag == 1, "FileExists: no flag");
          struct stat status;
          const bool exists =
              stat(Compose(directory, name).c_str(), &status) == 0;
          if (!name.empty()) {
            qev_fuzz::Check(exists == (flag == 1),
                            "FileExists answered what the system does not");
          }
        }
        break;
      }
      case 1: {  // GetFilePathSpec: composes only, any name
        const std::string name = input.Text();
        const qevhost::Atom atom(name);
        QEVAtom path = nullptr;
        if (!Failed(dirs.GetFilePathSpec(&path, dir, atom.get()))) {
          const qevhost::Atom held = qevhost::Atom::Adopt(path);
          qev_fuzz::Check(qevhost::AtomText(held.get()) ==
                              Compose(directory, name),
                          "GetFilePathSpec composed another path");
        }
        break;
      }
      case 2: {  // Delete
        const std::string name = input.Text();
        if (!Inside(Compose(directory, name))) break;
        const qevhost::Atom atom(name);
        Failed(dirs.Delete(dir, atom.get()));
        break;
      }
      case 3: {  // Rename
        const std::string from = input.Text();
        const std::string to = input.Text();
        if (!Inside(Compose(directory, from)) ||
            !Inside(Compose(directory, to))) {
          break;
        }
        const qevhost::Atom from_atom(from);
        const qevhost::Atom to_atom(to);
        Failed(dirs.Rename(dir, from_atom.get(), to_atom.get()));
        break;
      }
      case 4: {  // CreateUniqueFilename
        const std::string prefix = input.Text();
        const std::string extension = input.Text();
        if (!Inside(Compose(directory, prefix + "0000." + extension))) break;
        const qevhost::Atom prefix_atom(prefix);
        const qevhost::Atom extension_atom(extension);
        QEVAtom name = nullptr;
        if (!Failed(dirs.CreateUniqueFilename(&name, dir, prefix_atom.get(),
                                              extension_atom.get()))) {
          const qevhost::Atom held = qevhost::Atom::Adopt(name);
          const std::string text = qevhost::AtomText(held.get());
          qev_fuzz::Check(text.size() == prefix.size() + 5 + extension.size() &&
                              text.compare(0, prefix.size(), prefix) == 0 &&
                              text.compare(prefix.size() + 4, std::string::npos,
                                           "." + extension) == 0,
                          "CreateUniqueFilename answered another name");
          struct stat status;
          qev_fuzz::Check(
              stat(Compose(directory, text).c_str(), &status) == 0 &&
                  S_ISREG(status.st_mode) && status.st_size == 0,
              "CreateUniqueFilename made no empty file under its name");
        }
        break;
      }
      case 5: {  // NewTempFileStream in the temporary directory
        const std::string prefix = input.Text();
        const std::string extension = input.Text();
        const std::string mode = input.Text();
        if (!Inside(Compose(scratch + "/", prefix + "0000." + extension))) {
          break;
        }
        const size_t before = Entries(scratch).size();
        QEVStream stream = nullptr;
        if (!Failed(temp_files.NewTempFileStream(&stream, prefix.c_str(),
                                                 extension.c_str(),
                                                 mode.c_str()))) {
          qevhost::StreamRef held(stream);
          qev_fuzz::Check(static_cast<bool>(held), "no temporary stream");
          if (held.Write(mode) && held.Seek(0)) {
            const std::string back = held.ReadAll();
            qev_fuzz::Check(back.empty() || back == mode,
                            "a temporary file read back other bytes");
          }
        }
        qev_fuzz::Check(Entries(scratch).size() == before,
                        "a temporary file outlived its stream");
        break;
      }
    }
  }

  void Run(Input& input) {
    descriptors = Entries("/proc/self/fd").size();
    for (int n = 0; n < kMaxOperations && !input.done(); ++n) {
      const uint8_t choice = input.Byte();
      QEVContainer dir = nullptr;
      std::string directory;
      QEVError error = nullptr;
      switch ((choice >> 4) % 4) {
        case 0:
          error = dirs.GetTempDir(&dir);
          directory = scratch + "/";
          break;
        case 1:
          error = dirs.GetCurrent(&dir);
          directory = scratch;
          break;
        case 2: {
          const std::string under = input.Text();
          directory = under.empty() ? scratch : scratch + "/" + under;
          const qevhost::Atom path(directory);
          error = dirs.NewQEVUtilsDir(&dir, path.get());
          break;
        }
        default: {
          const qevhost::Atom path("");
          error = dirs.NewQEVUtilsDir(&dir, path.get());
          break;
        }
      }
      if (Failed(error)) continue;
      const qevhost::ContainerRef held(dir);
      qev_fuzz::Check(static_cast<bool>(held), "no directory object");
      Operate(input, choice & 0x0f, dir, directory);
    }
  }

  void CheckAndReset() {
    const std::vector<std::string> beside = Entries(fence);
    if (beside.size() != 1 || beside[0] != "scratch") {
      std::string names;
      for (const std::string& name : beside) names += " '" + name + "'";
      qev_fuzz::Fail("beside the scratch directory:" + names);
    }
    qev_fuzz::Check(Entries("/proc/self/fd").size() == descriptors,
                    "a descriptor was left open");
    Reset();
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qev_fuzz::TheState<State>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  State& state = qev_fuzz::TheState<State>();
  qev_fuzz::RunChecked(state.host, [&] {
    Input input(data, size);
    state.Run(input);
    state.CheckAndReset();
  });
  return 0;
}
