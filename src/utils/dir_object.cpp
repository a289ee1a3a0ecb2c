#include "utils/dir_object.h"

#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/name_atoms.h"
#include "runtime/vtab.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVStringAtom;

namespace {

void QEV_CALL DestroyDirObject(void* instance) {
  delete static_cast<QEVUtilsDirImpl*>(instance);
}

}  // namespace

QEVContainer NewDirObject(CQEVStringAtom path) {
  const QEV_T_MT::QEVNameAtoms& names = QEV_T_MT::NameAtoms();
  QEVUtilsDirImpl* object = new QEVUtilsDirImpl(std::move(path));
  QEVContainer container = nullptr;
  QEVError error = QEV_T_MT::HostContainer().NewFullContainer(
      &container, object, names.utilsDir.Atom(), DestroyDirObject,
      names.utilsDirInterface.Atom(), 0, 0, 0);
  if (error != nullptr) {
    delete object;
    QEV_T_MT::QEVThrowError(error);
  }
  return container;
}

QEVContainer NewDirObject(const char* path) {
  return NewDirObject(CQEVStringAtom(path));
}

const QEVUtilsDirImpl& FindDirObject(QEVContainer container) {
  void* object =
      QEV_T_MT::FindImplementation(container, QEV_T_MT::NameAtoms().utilsDir);
  // A broker that answers no error must still deliver an instance.
  if (object == nullptr) QEV_T_MT::ThrowInvalidContainer();
  return *static_cast<const QEVUtilsDirImpl*>(object);
}

}  // namespace NQEVUtilsImpl
