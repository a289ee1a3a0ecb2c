/*
 * Serves the bootstrap calls that a module makes through plain function pointers: finding a
 * procedure, adding or removing rows, reporting an error. All but the constant IsMultiThreaded
 * first ask CurrentState() for the live broker, and without one they do nothing or give a fixed
 * answer. A report goes to two places: the broker's shared list, under its mutex, and a pair of
 * thread-local variables that need no lock.
 */
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>

#include "procs.h"
#include "registry.h"
#include "state.h"

namespace qevhost {
namespace {

// What Broker::thread_report_count and thread_last_report answer.
thread_local uint64_t t_report_count = 0;
thread_local std::string t_last_report;

// Counts the report first, so that a text that cannot be kept still shows
// that the call reported.
void NoteThreadReport(const char* message) {
  ++t_report_count;
  try {
    t_last_report = message;
  } catch (const std::bad_alloc&) {
    // An older text left in place would pass for the text of this report.
    t_last_report.clear();
  }
}

}  // namespace

uint64_t Broker::thread_report_count() { return t_report_count; }
// The reference is to the calling thread's own string, so the next report on that thread changes
// it.
const std::string& Broker::thread_last_report() { return t_last_report; }

namespace procs {

QEVProc QEV_CALL Lookup(const char* iface, const char* method,
                        const char* procType) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return nullptr;
  state->CountCall(state->lookup_calls);
  if (iface == nullptr || method == nullptr || procType == nullptr) {
    return nullptr;
  }
  if (state->withholding.any.load(std::memory_order_relaxed)) {
    // Row() locks the withholding mutex itself, so it has to run before the lock below is taken.
    if (state->withholding.Row(iface, method)) return nullptr;
    if (std::string_view(iface) == QEV_BOOTSTRAP_INTERFACE) {
      std::lock_guard<std::mutex> lock(state->withholding.mutex);
      if (state->withholding.bootstrap.count(std::string_view(method)) != 0) {
        return nullptr;
      }
    }
  }
  return state->registry.Find(RowKey::Of(iface, method, procType));
}

int32_t QEV_CALL RegisterProcAddress(const char* iface, const char* method,
                                     const char* procType, QEVProc proc) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return 0;
  // Counted before the argument checks, so calls with null arguments use up numbers too. After
  // RefuseRegistration(1) with 5 calls made, n is 6 here and this one call is refused; the seventh
  // goes through.
  const int64_t n =
      state->registrations.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n == state->refuse_registration_at.load(std::memory_order_relaxed)) {
    return 0;
  }
  if (iface == nullptr || method == nullptr || procType == nullptr ||
      proc == nullptr) {
    return 0;
  }
  return state->registry.Add(RowKey::Of(iface, method, procType), proc, true)
             ? 1
             : 0;
}

void QEV_CALL ReportError(const char* message) {
  Broker::State* state = CurrentState();
  if (state == nullptr) return;
  NoteThreadReport(message != nullptr ? message : "");
  std::lock_guard<std::mutex> lock(state->reports_mutex);
  try {
    state->reports.emplace_back(message != nullptr ? message : "");
  } catch (const std::bad_alloc&) {
    // A report that cannot be kept is dropped.
  }
}

int32_t QEV_CALL UnregisterInterface(const char* iface) {
  Broker::State* state = CurrentState();
  if (state == nullptr || iface == nullptr) return 0;
  state->registry.RemoveInterface(iface);
  return 1;
}

// Modules read the counter with a plain 32-bit load.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the unregister counter must look like a plain 32-bit value");

const volatile uint32_t* QEV_CALL GetUnregisterCountAddr() {
  Broker::State* state = CurrentState();
  static const uint32_t kNoBroker = 1;
  // Callers get an address they can read even without a broker.
  if (state == nullptr) return &kNoBroker;
  return reinterpret_cast<const volatile uint32_t*>(
      &state->registry.unregister_count());
}

int32_t QEV_CALL IsMultiThreaded() { return 1; }

}  // namespace procs
}  // namespace qevhost
