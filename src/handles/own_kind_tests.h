// The kind tests that the module registers for numbers, strings, arrays and
// dictionaries (IsPOSNumber, IsPOSString, IsPOSArray, IsPOSDict). Each
// answers from the container alone, without a report when it answers 1, and
// runs no other code: a handle class whose class-wide table holds one of
// them knows its answer for the module's own objects without calling it.
#ifndef QEV_HANDLES_OWN_KIND_TESTS_H_
#define QEV_HANDLES_OWN_KIND_TESTS_H_

#include "qev/types.h"

namespace NPOSObjectImpl {

extern const QEVProc ownIsPOSNumber;
extern const QEVProc ownIsPOSString;
extern const QEVProc ownIsPOSArray;
extern const QEVProc ownIsPOSDict;

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_OWN_KIND_TESTS_H_
