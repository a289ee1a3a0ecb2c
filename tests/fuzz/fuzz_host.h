// The host every fuzz target runs on: one checked reference broker for the
// process, the module initialised on it once, and the check made after every
// input that the input left nothing alive in the host and used no dead
// handle.
//
// The module fills some caches in the host on first use (atoms of names it
// looks up, tables of procedures), so the counts after an input may grow
// without a leak. When they differ from the counts the previous inputs left,
// the host tells the two apart: it has the target release what it keeps
// across inputs, terminates the module, and fails unless nothing at all is
// left alive; then it initialises the module again, has the target make its
// objects again, runs the input once more to fill the caches it needs, and
// takes the counts from there. Each failure prints "fuzz check failed: ..."
// and aborts, so that libFuzzer keeps the input as a crash. Single-threaded,
// as libFuzzer runs its inputs.
#ifndef QEV_TESTS_FUZZ_FUZZ_HOST_H_
#define QEV_TESTS_FUZZ_FUZZ_HOST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "qev/qev.h"
#include "qevhost/broker.h"
#include "qevhost/handles.h"

namespace qev_fuzz {

class FuzzHost {
 public:
  // Makes the broker and initialises the module; aborts when it cannot.
  FuzzHost();
  // Terminates the module and aborts when anything is left alive or a dead
  // handle was used. The target's objects are gone by then: it declares its
  // FuzzHost before them.
  ~FuzzHost();
  FuzzHost(const FuzzHost&) = delete;
  FuzzHost& operator=(const FuzzHost&) = delete;

  qevhost::Broker& broker() { return broker_; }

  // The procedure published under (iface, method, procType); aborts when
  // there is none. Published procedures stay where they are when the module
  // is initialised again.
  template <class Proc>
  Proc Find(const char* iface, const char* method, const char* procType) {
    return reinterpret_cast<Proc>(FindOrAbort(iface, method, procType));
  }

  // `open` makes what the target keeps across inputs (a streamer, a fixed
  // object) and `close` releases it; the host calls `open` now and both
  // whenever it initialises the module again. The counts taken now are what
  // every input must leave behind.
  void Keep(std::function<void()> open, std::function<void()> close);

  // After each input: aborts when a dead handle was used, or when the
  // counts differ from what the previous inputs left and terminating the
  // module leaves anything alive (see above); `rerun` runs the input again.
  // Forgets the reports of the input.
  void CheckAfterInput(const std::function<void()>& rerun);

 private:
  QEVProc FindOrAbort(const char* iface, const char* method,
                      const char* procType);
  // Terminates the module and aborts unless nothing is left alive.
  void TerminateAndCheck(const char* when);

  qevhost::Broker broker_;
  std::function<void()> open_;
  std::function<void()> close_;
  qevhost::LiveCounts baseline_;
  int64_t reinitialisations_ = 0;
};

// Prints "fuzz check failed: <what>" and aborts.
[[noreturn]] void Fail(const std::string& what);
// Fails with `what` unless `condition` holds.
inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// The bytes of an input up to its first zero byte, as a text.
std::string TextOf(const uint8_t* data, size_t size);

// The target's one State (which holds its FuzzHost), made on the first call.
// The target's LLVMFuzzerInitialize makes it, before the first input, so
// that what the broker and the module allocate for the whole run is not
// taken for the input's.
template <class State>
State& TheState() {
  static State state;
  return state;
}

// Runs an input, then checks the host after it (CheckAfterInput, which runs
// it again when the live counts changed).
inline void RunChecked(FuzzHost& host, const std::function<void()>& run) {
  run();
  host.CheckAfterInput(run);
}

}  // namespace qev_fuzz

#endif  // QEV_TESTS_FUZZ_FUZZ_HOST_H_
