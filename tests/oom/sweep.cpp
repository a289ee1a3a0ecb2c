/*
 * Replaces the test binary's global operator new and runs the fault window of a SweepRun. Inside
 * the window each allocation is traced up the stack to whoever asked for it; the module's are
 * counted and failed through g_new, while the host's facilities are counted and failed by the
 * broker. Arm records the broker's totals and opens the window, Disarm closes it and turns the
 * totals into this run's figures, and the Expect functions judge the answer from those.
 * SetModuleForNewFailures must come before the first window, or no allocation is recognised as the
 * module's.
 */
#include "oom/sweep.h"

#include <dlfcn.h>
#include <unwind.h>

#include <cstdlib>
#include <new>
#include <sstream>

namespace oom {

namespace {

// The module's operator new in an Act window: counted, and failed by plan.
// Only the test's thread opens a window.
struct NewFaults {
  bool open = false;
  int64_t calls = 0;
  int64_t failAt = 0;  // 0: none
  bool laterToo = false;
  int64_t injected = 0;
};
NewFaults g_new;
const void* g_moduleBase = nullptr;
const void* g_testBase = nullptr;
// Set during the stack walk, so that an operator new reached from the walk itself goes straight to
// malloc instead of starting another walk.
thread_local bool t_deciding = false;

struct Walk {
  uintptr_t caller;
  bool started = false;
  bool module = false;
};

// From the frame that called operator new outwards, the first frame in the
// module or in the test binary (the host, the test) decides; frames of the
// standard library and the sanitizers' runtime are passed over.
_Unwind_Reason_Code WalkStep(struct _Unwind_Context* context, void* data) {
  Walk& walk = *static_cast<Walk*>(data);
  const uintptr_t ip = _Unwind_GetIP(context);
  if (!walk.started) {
    // The backtrace begins in this file's own frames, which belong to the test binary and would
    // decide wrongly. They are skipped up to the return address of operator new; if it is never
    // met, the allocation does not count as the module's.
    if (ip != walk.caller) return _URC_NO_REASON;
    walk.started = true;
  }
  Dl_info info;
  // A return address points past its call and may already lie outside the calling code, so the
  // lookup uses the byte before it.
  if (dladdr(reinterpret_cast<void*>(ip - 1), &info) == 0) {
    return _URC_NO_REASON;
  }
  if (info.dli_fbase == g_moduleBase) {
    walk.module = true;
    return _URC_END_OF_STACK;
  }
  if (info.dli_fbase == g_testBase) return _URC_END_OF_STACK;
  return _URC_NO_REASON;
}

// Whether the allocation asked for from `caller` must fail.
__attribute__((noinline)) bool NewMustFail(void* caller) {
  if (!g_new.open || t_deciding) return false;
  t_deciding = true;
  Walk walk{reinterpret_cast<uintptr_t>(caller)};
  _Unwind_Backtrace(WalkStep, &walk);
  t_deciding = false;
  if (!walk.module) return false;
  // Counted before the decision, so a failed allocation takes a number too. With failAt 3, call 3
  // fails alone; with laterToo, calls 3, 4, 5 and so on fail.
  ++g_new.calls;
  const bool fail =
      g_new.failAt != 0 && (g_new.calls == g_new.failAt ||
                            (g_new.laterToo && g_new.calls > g_new.failAt));
  if (fail) ++g_new.injected;
  return fail;
}

void* Allocate(std::size_t size, void* caller) {
  if (NewMustFail(caller)) throw std::bad_alloc();
  // malloc(0) may answer null, which would look like exhaustion here, so an empty request takes
  // one byte.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateOrNull(std::size_t size, void* caller) noexcept {
  if (NewMustFail(caller)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

qevhost::Facility FacilityOf(Source source) {
  switch (source) {
    case Source::kMemory:
      return qevhost::Facility::kMemory;
    case Source::kAtom:
      return qevhost::Facility::kAtom;
    case Source::kBuffer:
      return qevhost::Facility::kBuffer;
    case Source::kContainer:
      return qevhost::Facility::kContainer;
    // kModuleNew would land here as well, so callers ask IsHostSource first.
    default:
      return qevhost::Facility::kStreamFactory;
  }
}

bool IsHostSource(Source source) { return source != Source::kModuleNew; }

}  // namespace

void SetModuleForNewFailures(const void* addressInModule) {
  Dl_info info;
  g_moduleBase = dladdr(addressInModule, &info) != 0 ? info.dli_fbase : nullptr;
  // The address of a function in this file finds the base of the test binary itself.
  g_testBase = dladdr(reinterpret_cast<const void*>(&SetModuleForNewFailures),
                      &info) != 0
                   ? info.dli_fbase
                   : nullptr;
}

const char* SourceName(Source source) {
  switch (source) {
    case Source::kMemory:
      return "memory";
    case Source::kAtom:
      return "atom";
    case Source::kBuffer:
      return "buffer";
    case Source::kContainer:
      return "container";
    case Source::kStreamFactory:
      return "stream factory";
    case Source::kModuleNew:
      return "module new";
  }
  return "?";
}

std::string FaultPlan::ToString() const {
  // For example, kAtom with k 2 and laterToo gives "atom allocation 2 and every later one
  // failing".
  if (k == 0) return "nothing failing";
  std::ostringstream text;
  text << SourceName(source) << " allocation " << k
       << (laterToo ? " and every later one" : " alone") << " failing";
  return text.str();
}

SweepRun::SweepRun(qevhost::Broker& broker, const Procs& procs,
                   const FaultPlan& plan)
    : procs(procs), broker(broker), plan_(plan) {}

void SweepRun::Arm() {
  EXPECT_FALSE(acted_) << "Act more than once in a run";
  acted_ = true;
  // The broker outlives a run and its totals go on growing, so the run's own share is found by
  // subtraction: 12 calls before and 15 after make 3.
  reportsBefore_ = broker.reports().size();
  for (int i = 0; i < kSourceCount; ++i) {
    const Source source = static_cast<Source>(i);
    if (IsHostSource(source)) callsBefore_[i] = broker.calls(FacilityOf(source));
  }
  // Drops the counts and the plan of the previous run, which would otherwise carry over in this
  // global.
  g_new = NewFaults();
  if (plan_.k != 0) {
    if (IsHostSource(plan_.source)) {
      if (plan_.laterToo) {
        broker.FailFrom(FacilityOf(plan_.source), plan_.k);
      } else {
        broker.FailNth(FacilityOf(plan_.source), plan_.k);
      }
    } else {
      g_new.failAt = plan_.k;
      g_new.laterToo = plan_.laterToo;
    }
  }
  g_new.open = true;
}

void SweepRun::Disarm() {
  // Act calls this from a destructor, so the window also closes when the call throws.
  g_new.open = false;
  // Read before ClearFaults, so that the result cannot depend on what clearing resets.
  faulted_ = broker.faults_injected() > 0 || g_new.injected > 0;
  broker.ClearFaults();
  for (int i = 0; i < kSourceCount; ++i) {
    const Source source = static_cast<Source>(i);
    counts_[i] = IsHostSource(source)
                     ? broker.calls(FacilityOf(source)) - callsBefore_[i]
                     : g_new.calls;
  }
  const std::vector<std::string> all = broker.reports();
  // With 2 reports before the call and 3 after it, only the last one is kept.
  reports_.assign(all.begin() + static_cast<std::ptrdiff_t>(reportsBefore_),
                  all.end());
}

void SweepRun::ExpectReported(bool succeeded, bool failed) {
  if (!faulted_) {
    EXPECT_TRUE(succeeded) << "with nothing failing";
    EXPECT_TRUE(reports_.empty())
        << "with nothing failing: " << testing::PrintToString(reports_);
    return;
  }
  if (succeeded) {
    // The right answer came back along with a report, and the answer alone does not show the
    // caller that something failed.
    if (!reports_.empty()) NoteInvisible();
    return;
  }
  EXPECT_TRUE(failed) << "a failure answered neither the right answer nor "
                         "the failure value with its inputs unchanged; reports "
                      << testing::PrintToString(reports_);
  bool badAllocation = false;
  for (const std::string& report : reports_) {
    // Other reports may stand beside it, but one must match this text exactly.
    badAllocation = badAllocation || report == "bad allocation";
  }
  EXPECT_TRUE(badAllocation) << "reports: " << testing::PrintToString(reports_);
}

void SweepRun::ExpectError(QEVError error, bool succeeded, bool outputsUnset) {
  EXPECT_TRUE(reports_.empty())
      << "an error-returning procedure reported "
      << testing::PrintToString(reports_);
  if (error == nullptr) {
    // A null error demands the right answer even when a fault was injected; a fault that the
    // procedure absorbed passes.
    EXPECT_TRUE(succeeded) << (faulted_ ? "success answered on a failure"
                                        : "with nothing failing");
    return;
  }
  // Takes over the error, so the caller must not use it afterwards; the checks below work from the
  // extracted info.
  const qevhost::ErrorInfo info = qevhost::TakeError(error);
  EXPECT_TRUE(faulted_) << "an error with nothing failing: " << info.message;
  EXPECT_EQ(info.component, "ZOR") << info.message;
  EXPECT_EQ(info.id, 1) << info.message;
  EXPECT_TRUE(outputsUnset) << "outputs set on a failure";
}

qevhost::ContainerRef SweepRun::Parse(const char* text) {
  const char* position = nullptr;
  qevhost::ContainerRef object(procs.statics.CreateFromText(text, &position));
  // Records a failure without stopping the scenario, which then goes on with an empty reference.
  EXPECT_TRUE(object) << text;
  return object;
}

std::string SweepRun::Text(QEVContainer object) {
  if (object == nullptr) return "(null)";
  qevhost::ContainerRef streamer(procs.streamer.NewPOSStreamer());
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  // The order matters: nothing is serialized without both objects, and the stream is rewound so
  // that ReadAll starts at the first byte written.
  if (!streamer || !stream ||
      procs.streamer.Serialize(streamer.get(), stream.get(), object,
                               nullptr) == 0 ||
      !stream.Rewind()) {
    ADD_FAILURE() << "cannot write an object";
    return "(unwritable)";
  }
  return stream.ReadAll();
}

bool SweepRun::Equal(QEVContainer a, QEVContainer b) {
  // Both views must agree, so a difference that IsEqual overlooks still shows in the text.
  return procs.object.IsEqual(a, b) != 0 && Text(a) == Text(b);
}

}  // namespace oom

// The test binary's operator new: the module's allocations fail by plan
// within an Act window; every other allocation is malloc's.
void* operator new(std::size_t size) {
  // The return address is taken here because one level deeper it would point into this file, and
  // the walk would stop at the test binary every time.
  return oom::Allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
  return oom::Allocate(size, __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return oom::AllocateOrNull(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return oom::AllocateOrNull(size, __builtin_return_address(0));
}
// Every form of operator new above gets its block from malloc, so every form of delete must hand
// it to free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
