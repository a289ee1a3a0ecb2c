/*
 * Searches for a free name by trying to create the candidates one after another, and reports the
 * outcome in a struct instead of throwing.
 */
#include "utils/unique_file.h"

#include <cerrno>
#include <cstdint>

#include "platform/files.h"
#include "utils/dir_messages.h"
#include "utils/path_composition.h"
#include "utils/unique_name.h"

namespace NQEVUtilsImpl {

UniqueFileReservation ReserveUniqueFile(const char* directory,
                                        const char* prefix,
                                        const char* extension) {
  UniqueFileReservation reservation;
  for (uint32_t counter = 0; counter < kUniqueNameCandidates; ++counter) {
    std::string name = UniqueNameCandidate(prefix, counter, extension);
    // Creation is itself the existence test. A separate check beforehand would let another process
    // take the name in between.
    const int error_number = qev_platform::CreateFileExclusively(
        ComposePath(directory, name.c_str()).c_str());
    if (error_number == 0) {
      reservation.name = std::move(name);
      return reservation;
    }
    if (error_number != EEXIST) {
      reservation.failure =
          FileOperationFailure(FileOperation::kCreateNewFile, error_number);
      reservation.error_number = error_number;
      return reservation;
    }
  }
  // Reached when all 65536 candidates exist; error_number stays 0.
  reservation.failure = kNoUniqueFileSpec;
  return reservation;
}

}  // namespace NQEVUtilsImpl
