// QEVUtilsDirInterface: directory objects and the file operations on names
// relative to them, published with the error-returning boundary. Errors
// carry component "QEVUtilsDir" and the errno of the failing call.
#ifndef QEV_UTILS_DIR_INTERFACE_H_
#define QEV_UTILS_DIR_INTERFACE_H_

#include "runtime/proc_table.h"

namespace NQEVUtilsImpl {

// Registers the eight procedures; false at the first refusal.
bool RegisterUtilsDirInterface();

// The eight procedures in row order, as registered.
const QEV_T_MT::QEVProcEntry* OwnUtilsDirProcs();

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_DIR_INTERFACE_H_
