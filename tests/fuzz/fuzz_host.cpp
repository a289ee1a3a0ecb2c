/*
 * Holds the module to one rule across a whole run: an input may change the broker's live counts
 * only by what a terminated module gives back. The constructor and Keep record the counts as a
 * baseline, and CheckAfterInput compares against it after each input. Equal counts cost one
 * comparison; a difference leads through a full terminate, initialise and rerun cycle that ends in
 * a new baseline.
 */
#include "fuzz/fuzz_host.h"

#include <cstdio>
#include <cstdlib>

namespace qev_fuzz {

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string TextOf(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t length = 0;
  while (length < size && text[length] != '\0') ++length;
  return std::string(text, length);
}

FuzzHost::FuzzHost() : broker_(qevhost::BrokerMode::kChecked) {
  if (QEVUtilsInitialize(broker_.lookup()) != 1) {
    Fail("the module does not initialise");
  }
  baseline_ = broker_.live();
}

FuzzHost::~FuzzHost() {
  TerminateAndCheck("at exit");
  if (std::getenv("QEV_FUZZ_VERBOSE") != nullptr) {
    std::fprintf(stderr, "fuzz host: module initialised again %lld times\n",
                 static_cast<long long>(reinitialisations_));
  }
}

QEVProc FuzzHost::FindOrAbort(const char* iface, const char* method,
                              const char* procType) {
  const QEVProc proc = broker_.FindProc(iface, method, procType);
  if (proc == nullptr) {
    Fail(std::string("not published: ") + iface + " " + method);
  }
  return proc;
}

// There is one pair of callbacks, so a second call replaces the first pair without closing what it
// opened.
void FuzzHost::Keep(std::function<void()> open, std::function<void()> close) {
  open_ = std::move(open);
  close_ = std::move(close);
  if (open_) open_();
  baseline_ = broker_.live();
}

void FuzzHost::TerminateAndCheck(const char* when) {
  QEVUtilsTerminate();
  const qevhost::LiveCounts live = broker_.live();
  if (!live.AllZero()) {
    Fail(std::string("left alive after the module terminated ") + when +
         ": " + live.ToString());
  }
  if (broker_.dead_handle_uses() != 0) {
    Fail(std::string("dead or foreign handles used, ") + when);
  }
}

void FuzzHost::CheckAfterInput(const std::function<void()>& rerun) {
  if (broker_.dead_handle_uses() != 0) {
    Fail("the input used a dead or foreign handle");
  }
  if (broker_.live() != baseline_) {
    const std::string before = baseline_.ToString();
    const std::string after = broker_.live().ToString();
    // Kept objects count as live too, so they must be released before the check for all zeros.
    if (close_) close_();
    TerminateAndCheck(("after an input that changed the live counts from " +
                       before + " to " + after)
                          .c_str());
    if (QEVUtilsInitialize(broker_.lookup()) != 1) {
      Fail("the module does not initialise again");
    }
    ++reinitialisations_;
    if (open_) open_();
    rerun();
    if (broker_.dead_handle_uses() != 0) {
      Fail("the input run again used a dead or foreign handle");
    }
    // Taken after the rerun, so caches this input filled belong to the baseline and do not trigger
    // another cycle.
    baseline_ = broker_.live();
  }
  // The Deserialize target reads a non-empty list as a report of its own input, so older ones must
  // not remain.
  broker_.ClearReports();
}

}  // namespace qev_fuzz
