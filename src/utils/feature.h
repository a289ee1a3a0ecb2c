// The file utilities' record in the module's feature table.
#ifndef QEV_UTILS_FEATURE_H_
#define QEV_UTILS_FEATURE_H_

#include "qev/temp_file_stream.h"
#include "qev/utils_dir.h"
#include "runtime/feature.h"
#include "utils/dir_interface.h"
#include "utils/temp_file_stream_factory.h"

namespace NQEVUtilsImpl {

// Pairs interface names with their registration functions, in the same order as
// RegisterUtilsInterfaces. The order counts, because kFeature asks for unregistration as
// registered.
inline constexpr QEV_T_MT::PublishedInterface kPublishedInterfaces[] = {
    {QEV_UTILS_DIR_INTERFACE, &RegisterUtilsDirInterface},
    {QEV_UTILS_TEMP_FILE_STREAM_FACTORY, &RegisterTempFileStreamFactory},
};

// Names the directory container with the same pair that NewDirObject takes from the name atoms.
inline constexpr QEV_T_MT::ContainerNames kContainers[] = {
    {"QEVUtilsDir", QEV_UTILS_DIR_INTERFACE},
};

inline constexpr QEV_T_MT::Feature kFeature = QEV_T_MT::MakeFeature(
    kPublishedInterfaces, QEV_T_MT::UnregisterOrder::kAsRegistered,
    kContainers);

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_FEATURE_H_
