/*
 * Ties directory objects to broker containers: NewDirObject files an object under the utils_dir
 * name, and FindDirObject gets it back by that same name.
 */
#include "utils/dir_object.h"

#include "runtime/errors.h"
#include "runtime/library_container.h"
#include "runtime/name_atoms.h"
#include "runtime/vtab.h"

namespace NQEVUtilsImpl {

using QEV_T_MT::CQEVStringAtom;

QEVContainer NewDirObject(CQEVStringAtom path) {
  const QEV_T_MT::QEVNameAtoms& names = QEV_T_MT::NameAtoms();
  // DeleteInstance is handed over with the object because the container destroys it later.
  return QEV_T_MT::NewLibraryContainer(
      new QEVUtilsDirImpl(std::move(path)),
      QEV_T_MT::DeleteInstance<QEVUtilsDirImpl>, names.utils_dir,
      names.utils_dir_interface);
}

QEVContainer NewDirObject(const char* path) {
  return NewDirObject(CQEVStringAtom(path));
}

const QEVUtilsDirImpl& FindDirObject(QEVContainer container) {
  void* object =
      QEV_T_MT::FindImplementation(container, QEV_T_MT::NameAtoms().utils_dir);
  // A broker that answers no error must still deliver an instance.
  if (object == nullptr) QEV_T_MT::ThrowInvalidContainer();
  // The cast from void* relies on utils_dir naming QEVUtilsDirImpl objects and no other type.
  return *static_cast<const QEVUtilsDirImpl*>(object);
}

}  // namespace NQEVUtilsImpl
