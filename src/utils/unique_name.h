// The candidate names among which CreateUniqueFilename reserves one: the
// prefix, a counter as four upper-case hexadecimal digits, a point and the
// extension (the point also when the extension is empty).
#ifndef QEV_UTILS_UNIQUE_NAME_H_
#define QEV_UTILS_UNIQUE_NAME_H_

#include <cstdint>
#include <string>

namespace NQEVUtilsImpl {

// Counters run from 0 to kUniqueNameCandidates - 1.
constexpr uint32_t kUniqueNameCandidates = 0x10000;

// counter must be below kUniqueNameCandidates.
std::string UniqueNameCandidate(const char* prefix, uint32_t counter,
                                const char* extension);

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_UNIQUE_NAME_H_
