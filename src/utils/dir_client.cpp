#include "utils/dir_client.h"

#include <iterator>

#include "handles/route.h"
#include "qev/utils_dir.h"
#include "runtime/errors.h"
#include "runtime/proc_table.h"
#include "utils/dir_interface.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVContainerRef;
using QEV_T_MT::CQEVStringAtom;
using QEV_T_MT::ThrowIfError;

namespace {

QEV_DEFINE_PROC_VIEW(UtilsDirProcs, QEV_UTILS_DIR_METHODS)

NPOSObjectImpl::Route<UtilsDirProcs> g_dir_route(QEV_UTILS_DIR_INTERFACE,
                                                 OwnUtilsDirProcs);

UtilsDirProcs DirProcs() {
  const QEV_T_MT::QEVProcSlot* procs = g_dir_route.Refresh();
  if (procs == nullptr) QEV_T_MT::ThrowMissingInterface();
  return UtilsDirProcs(procs);
}

bool DirRowIsOwn(UtilsDirProcs::Row row) {
  return g_dir_route.IsOwn(NPOSObjectImpl::RowBit<UtilsDirProcs>(row));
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

bool ClientFilePathSpecIsOwn() {
  return DirRowIsOwn(UtilsDirProcs::kGetFilePathSpec);
}

bool ClientDeleteIsOwn() { return DirRowIsOwn(UtilsDirProcs::kDelete); }

void ClientDelete(const CQEVContainerRef& dir, const CQEVStringAtom& name) {
  ThrowIfError(DirProcs().Delete(dir.Get(), name.Atom()));
}

}  // namespace NQEVUtilsImpl
