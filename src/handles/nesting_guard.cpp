/*
 * Keeps a depth count and a refusal flag for each thread.
 */
#include "handles/nesting_guard.h"

#include "runtime/errors.h"

namespace NPOSObjectImpl {
namespace {

// One thread's walk: one look-up of the thread's record per call.
struct Walk {
  int depth = 0;
  bool limitReached = false;
};

thread_local Walk t_walk;

}  // namespace

const char kNestingTooDeep[] = "Exceeded max nesting depth";

NestingGuard::NestingGuard() {
  Walk& walk = t_walk;
  // Depths 0 to 999 admit levels 1 to 1000; the next is refused before counting, as no destructor
  // will run for it.
  if (walk.depth >= kMaxNestingDepth) {
    walk.limitReached = true;
    ThrowTooDeep();
  }
  ++walk.depth;
}

NestingGuard::~NestingGuard() { --t_walk.depth; }

void NestingGuard::OnProcedureEntry() {
  Walk& walk = t_walk;
  // Cleared only at depth 0, so nested entries cannot erase a refusal while outer levels unwind.
  if (walk.depth == 0) walk.limitReached = false;
}

bool NestingGuard::LimitReached() { return t_walk.limitReached; }

void NestingGuard::ThrowTooDeep() {
  throw QEV_T_MT::POSException(kNestingTooDeep);
}

}  // namespace NPOSObjectImpl
