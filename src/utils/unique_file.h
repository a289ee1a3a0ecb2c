// Reservation of a unique file name in a directory by exclusive creation.
#ifndef QEV_UTILS_UNIQUE_FILE_H_
#define QEV_UTILS_UNIQUE_FILE_H_

#include <string>

namespace NQEVUtilsImpl {

// Either the reserved name (failure null) or the failure's text and error
// number (name empty).
struct UniqueFileReservation {
  std::string name;
  const char* failure = nullptr;
  int error_number = 0;
};

// Tries the candidate names in counter order from 0 and creates the first
// that does not exist yet as an empty file, which stays behind to hold the
// name. A candidate that exists is skipped; any other failure of the
// creation ends the search. Concurrent callers never win the same name.
UniqueFileReservation ReserveUniqueFile(const char* directory,
                                        const char* prefix,
                                        const char* extension);

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_UNIQUE_FILE_H_
