// The directory utilities as any broker client reaches them: through the
// published QEVUtilsDirInterface procedures, acquired at every use and kept
// current with the broker's unregister counter (a route, handles/route.h,
// that also knows which rows are the module's own). Errors answered by the
// procedures are raised; a missing interface raises "Missing Interface".
// Arguments are borrowed; every answer holds one reference of its own.
#ifndef QEV_UTILS_DIR_CLIENT_H_
#define QEV_UTILS_DIR_CLIENT_H_

#include "qev/types.h"
#include "runtime/container_ref.h"
#include "runtime/string_atom.h"

namespace NQEVUtilsImpl {

QEV_T_MT::CQEVContainerRef ClientGetTempDir();

// Reserves prefix####.extension in dir and answers its name.
QEV_T_MT::CQEVStringAtom ClientCreateUniqueFilename(
    const QEV_T_MT::CQEVContainerRef& dir,
    const QEV_T_MT::CQEVStringAtom& prefix,
    const QEV_T_MT::CQEVStringAtom& extension);

QEV_T_MT::CQEVStringAtom ClientGetFilePathSpec(
    const QEV_T_MT::CQEVContainerRef& dir,
    const QEV_T_MT::CQEVStringAtom& name);

void ClientDelete(const QEV_T_MT::CQEVContainerRef& dir,
                  const QEV_T_MT::CQEVStringAtom& name);

// Whether the interface's GetFilePathSpec, and its Delete, are the module's
// own now: then composing a path from a directory object of the module, and
// removing a file by its path, do what a call would do.
bool ClientFilePathSpecIsOwn();
bool ClientDeleteIsOwn();

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_DIR_CLIENT_H_
