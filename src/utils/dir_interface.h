// QEVUtilsDirInterface: directory objects and the file operations on names
// relative to them, published with the error-returning boundary. Errors
// carry component "QEVUtilsDir" and the errno of the failing call.
#ifndef QEV_UTILS_DIR_INTERFACE_H_
#define QEV_UTILS_DIR_INTERFACE_H_

namespace NQEVUtilsImpl {

// Registers the eight procedures; false at the first refusal.
bool RegisterUtilsDirInterface();

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_DIR_INTERFACE_H_
