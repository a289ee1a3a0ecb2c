/*
 * Wraps the published directory procedures for callers that prefer exceptions and owning handles.
 * A call takes the current procedure view from DirProcs, lets the procedure fill a local
 * out-variable, raises the returned error if there is one, and only after that wraps the answer.
 */
#include "utils/dir_client.h"

#include <iterator>

#include "qev/utils_dir.h"
#include "runtime/errors.h"
#include "runtime/interface_cache.h"
#include "runtime/proc_table.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVContainerRef;
using QEV_T_MT::CQEVStringAtom;
using QEV_T_MT::ThrowIfError;

namespace {

QEV_DEFINE_PROC_VIEW(UtilsDirProcs, QEV_UTILS_DIR_METHODS)

const QEV_T_MT::QEVProcName kUtilsDirRows[] = {
    QEV_UTILS_DIR_METHODS(QEV_PROC_NAME_ROW)};

UtilsDirProcs DirProcs() {
  // Built on the first call and shared by later ones. Require runs again at each call, so the view
  // is not to be stored across calls.
  static QEV_T_MT::QEVInterfaceCache<std::size(kUtilsDirRows)> cache(
      QEV_UTILS_DIR_INTERFACE, kUtilsDirRows);
  return UtilsDirProcs(cache.Require());
}

}  // namespace

CQEVContainerRef ClientGetTempDir() {
  QEVContainer dir = nullptr;
  ThrowIfError(DirProcs().GetTempDir(&dir));
  // The new container arrives without a reference; this handle supplies the caller's one.
  return CQEVContainerRef(dir);
}

CQEVStringAtom ClientCreateUniqueFilename(const CQEVContainerRef& dir,
                                          const CQEVStringAtom& prefix,
                                          const CQEVStringAtom& extension) {
  QEVAtom name = nullptr;
  ThrowIfError(DirProcs().CreateUniqueFilename(&name, dir.Get(), prefix.Atom(),
                                               extension.Atom()));
  // The procedure detached the atom with its reference, so Adopt takes that one over, where Share
  // would be for a borrowed atom.
  return CQEVStringAtom::Adopt(name);
}

CQEVStringAtom ClientGetFilePathSpec(const CQEVContainerRef& dir,
                                     const CQEVStringAtom& name) {
  QEVAtom path = nullptr;
  ThrowIfError(DirProcs().GetFilePathSpec(&path, dir.Get(), name.Atom()));
  return CQEVStringAtom::Adopt(path);
}

void ClientDelete(const CQEVContainerRef& dir, const CQEVStringAtom& name) {
  ThrowIfError(DirProcs().Delete(dir.Get(), name.Atom()));
}

}  // namespace NQEVUtilsImpl
