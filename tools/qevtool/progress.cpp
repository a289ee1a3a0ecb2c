/*
 * Keeps one status line on standard error, rewritten in place: Begin decides whether a file is
 * shown, Update and Step draw through Show, and End erases it.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

#include "escaping.h"

namespace qevtool {

bool Progress::StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void Progress::Begin(const std::string& name, uint64_t total) {
  End();
  name_ = name;
  total_ = total;
  // No percentage equals -1, so the Update(0) below draws 0% at once when active.
  percent_ = -1;
  active_ = enabled_ && total >= kMinBytes;
  Update(0);
}

void Progress::Update(uint64_t done) {
  if (!active_ || total_ == 0) return;
  // Multiplying before dividing matters: 1 MiB of 8 MiB gives 12, not 0.
  const int percent = static_cast<int>(done * 100 / total_);
  if (percent == percent_) return;
  percent_ = percent;
  Show("reading " + std::to_string(percent) + "%");
}

void Progress::Step(const char* what) {
  if (active_) Show(what);
}

void Progress::End() {
  if (shown_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
  shown_ = false;
}

void Progress::Show(const std::string& text) {
  std::fprintf(stderr, "\r\033[Kqevtool: %s: %s",
               EscapeControlBytes(name_).c_str(), text.c_str());
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace qevtool
