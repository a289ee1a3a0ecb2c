// NestingGuard: counts the levels of arrays and dictionaries that a
// recursive walk (Clone, IsEqual) has entered on this thread, across the
// published procedures through which the walk recurses, and refuses to enter
// more than kMaxNestingDepth.
//
// A refused level fails at its own procedure boundary, which answers null or
// 0 to the level above. From then until the next walk begins, LimitReached()
// is true: the levels above, and the handle that started the walk, turn that
// answer into the same failure, so that the outermost caller learns
// kNestingTooDeep rather than a failure of its own.
#ifndef QEV_HANDLES_NESTING_GUARD_H_
#define QEV_HANDLES_NESTING_GUARD_H_

#include "handles/nesting_limit.h"

namespace NPOSObjectImpl {

// The failure of a walk that goes deeper than kMaxNestingDepth.
extern const char kNestingTooDeep[];

class NestingGuard {
 public:
  // Enters one level; raises POSException kNestingTooDeep when this thread
  // already walks kMaxNestingDepth levels.
  NestingGuard();
  ~NestingGuard();

  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

  // Called on entry to the procedures through which walks recurse: when no
  // walk runs on this thread, a new one begins and LimitReached() clears.
  static void OnProcedureEntry();
  // True from a refusal until the next walk begins.
  static bool LimitReached();
  // Raises POSException kNestingTooDeep.
  [[noreturn]] static void ThrowTooDeep();
};

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_NESTING_GUARD_H_
