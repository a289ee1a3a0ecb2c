// Progress of long work, shown on standard error when it is a terminal.
//
// Work on a file of kMinBytes or more shows "qevtool: NAME: reading 42%"
// and then the step under way ("parsing", "validating", ...), rewritten in
// place, and clears the line when done. Nothing is ever written when
// standard error is not a terminal, nor for smaller files. Not thread-safe:
// one Progress per thread of work.
#ifndef QEV_TOOLS_QEVTOOL_PROGRESS_H_
#define QEV_TOOLS_QEVTOOL_PROGRESS_H_

#include <cstdint>
#include <string>

namespace qevtool {

class Progress {
 public:
  static constexpr uint64_t kMinBytes = 4u << 20;

  // `enabled`: normally IsTerminal(standard error).
  explicit Progress(bool enabled) : enabled_(enabled) {}
  ~Progress() { End(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  static bool StandardErrorIsTerminal();

  // Reading `name` of `total` bytes starts; shown when total >= kMinBytes.
  void Begin(const std::string& name, uint64_t total);
  void Update(uint64_t done);
  // The step under way on the file last begun ("parsing").
  void Step(const char* what);
  // Clears the line; the file is done.
  void End();

 private:
  void Show(const std::string& text);

  bool enabled_;
  bool active_ = false;
  bool shown_ = false;
  std::string name_;
  uint64_t total_ = 0;
  int percent_ = -1;
};

}  // namespace qevtool

#endif  // QEV_TOOLS_QEVTOOL_PROGRESS_H_
