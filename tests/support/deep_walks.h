// Every path through the module that recurses once per level of nesting,
// run on an input at the nesting limit and on one a level past it. The deep
// walk suite runs them on threads with small stacks; tests/tools/stack_usage
// measures the stack each one takes.
#ifndef QEV_TESTS_SUPPORT_DEEP_WALKS_H_
#define QEV_TESTS_SUPPORT_DEEP_WALKS_H_

#include <cstddef>
#include <string>

#include "support/stack_thread.h"

// X(Name, pastTheLimit, stack): the walk, what it answers one level past
// the limit, and the stack of the thread it is tested on. A walk answers ""
// when it succeeded, "syntax error at N" when CreateFromText failed at
// offset N, or the last report otherwise. With a callback registered the
// validator needs more than a small thread stack at the limit
// (docs/robustness.md, "Stack").
#define QEV_DEEP_WALKS(X)                                                    \
  X(CreateFromTextArrays, "syntax error at 1000", kSmallThreadStack)         \
  X(CreateFromTextDicts, "syntax error at 3000", kSmallThreadStack)          \
  X(CreateFromTextMixed, "syntax error at 4000", kSmallThreadStack)          \
  X(CloneArrays, kTooDeep, kSmallThreadStack)                                \
  X(CloneDicts, kTooDeep, kSmallThreadStack)                                 \
  X(IsEqualArrays, kTooDeep, kSmallThreadStack)                              \
  X(IsEqualDicts, kTooDeep, kSmallThreadStack)                               \
  X(SerializeArrays, kTooDeep, kSmallThreadStack)                            \
  X(SerializeDicts, kTooDeep, kSmallThreadStack)                             \
  X(DeserializeArrays, kTooDeep, kSmallThreadStack)                          \
  X(DeserializeDicts, kTooDeep, kSmallThreadStack)                           \
  X(DeserializeBinData, kTooDeep, kSmallThreadStack)                         \
  X(ValidateArrays, kValidationTooDeep, kSmallThreadStack)                   \
  X(ValidateDicts, kValidationTooDeep, kSmallThreadStack)                    \
  X(ValidateUnions, kValidationTooDeep, kSmallThreadStack)                   \
  X(ValidateIntersections, kValidationTooDeep, kSmallThreadStack)            \
  X(ValidateArraysWithCallbacks, kValidationTooDeep, kSmallThreadStack)      \
  X(ValidateDictsWithCallbacks, kValidationTooDeep, kValidatorThreadStack)   \
  X(DeepGet, "", kSmallThreadStack)

inline constexpr char kTooDeep[] = "Exceeded max nesting depth";
inline constexpr char kValidationTooDeep[] =
    "Validation nested deeper than the nesting limit";
inline constexpr size_t kValidatorThreadStack = 4 * kSmallThreadStack;

struct DeepWalk {
  const char* name;
  // Runs the walk through the published procedures of the module, which is
  // initialised on the current broker; the input is at the limit, or one
  // level past it. Leaves nothing alive and clears the broker's reports.
  std::string (*run)(bool pastTheLimit);
  const char* pastTheLimit;
  size_t stackBytes;
};

extern const DeepWalk kDeepWalks[];
extern const int kDeepWalkCount;

#endif  // QEV_TESTS_SUPPORT_DEEP_WALKS_H_
