/*
 * Keeps one depth count and one refusal flag per thread, so walks on different threads do not
 * affect each other.
 */
#include "pos/nesting_guard.h"

#include "runtime/errors.h"

namespace NPOSObjectImpl {
namespace {

thread_local int t_depth = 0;
thread_local bool t_limitReached = false;

}  // namespace

const char kNestingTooDeep[] = "Exceeded max nesting depth";

NestingGuard::NestingGuard() {
  if (t_depth >= kMaxNestingDepth) {
    t_limitReached = true;
    ThrowTooDeep();
  }
  // Counted only after the check: a constructor that throws gets no destructor call to take the
  // level back.
  ++t_depth;
}

NestingGuard::~NestingGuard() { --t_depth; }

void NestingGuard::OnProcedureEntry() {
  if (t_depth == 0) t_limitReached = false;
}

bool NestingGuard::LimitReached() { return t_limitReached; }

void NestingGuard::ThrowTooDeep() {
  throw QEV_T_MT::POSException(kNestingTooDeep);
}

}  // namespace NPOSObjectImpl
