// The deepest nesting of arrays and dictionaries that the library walks
// recursively: creating from text, cloning, comparing, reading, writing and
// validating. Deeper structures are refused with an error of the walking
// operation instead of exhausting the stack. Destruction never recurses and
// has no such limit.
#ifndef QEV_HANDLES_NESTING_LIMIT_H_
#define QEV_HANDLES_NESTING_LIMIT_H_

namespace NPOSObjectImpl {

constexpr int kMaxNestingDepth = 1000;

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_NESTING_LIMIT_H_
