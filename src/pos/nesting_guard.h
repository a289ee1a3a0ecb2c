// NestingGuard: counts the levels of arrays and dictionaries that a
// recursive walk (Clone, IsEqual) has entered on this thread, across the
// published procedures through which the walk recurses, and refuses to enter
// more than kMaxNestingDepth.
//
// A nested level that is refused fails at its own procedure boundary, which
// answers null or 0 to the level above. While LimitReached() is true, the
// levels above turn that answer into the same failure, so the outermost
// procedure reports kNestingTooDeep rather than a failure of its own.
#ifndef QEV_POS_NESTING_GUARD_H_
#define QEV_POS_NESTING_GUARD_H_

#include "pos/nesting_limit.h"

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

  // True from a refusal until the outermost level of the walk is left.
  static bool LimitReached();
  // Raises POSException kNestingTooDeep.
  [[noreturn]] static void ThrowTooDeep();
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_NESTING_GUARD_H_
