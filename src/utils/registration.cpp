/*
 * Registers both interfaces in a fixed order; a refused directory interface leaves the factory
 * unregistered.
 */
#include "utils/registration.h"

#include "utils/dir_interface.h"
#include "utils/temp_file_stream_factory.h"

namespace NQEVUtilsImpl {

bool RegisterUtilsInterfaces() {
  return RegisterUtilsDirInterface() && RegisterTempFileStreamFactory();
}

}  // namespace NQEVUtilsImpl
