/*
 * Puts implementation objects into library containers and finds them again by implementation name.
 * Both directions use the same name atoms, so a property object's container given to FindIterator,
 * or an iterator's to FindImplementation, raises the invalid container error instead of yielding a
 * wrongly cast pointer.
 */
#include "pos/object_container.h"

#include "pos/deferred_destruction.h"
#include "pos/dict_iterator.h"
#include "runtime/library_container.h"
#include "runtime/name_atoms.h"
#include "runtime/vtab.h"

namespace NPOSObjectImpl {
namespace {

using QEV_T_MT::CQEVStringAtom;
using QEV_T_MT::NameAtoms;
using QEV_T_MT::QEVNameAtoms;

// The cast back from void* is valid because NewObjectContainer hands the instance over as a
// BaseObject*, not as a pointer to the derived class.
void QEV_CALL DestroyObject(void* instance) {
  DeferredDestruction::Destroy(static_cast<BaseObject*>(instance));
}

// Wraps `instance` under two of the name atoms. `destroy(instance)` runs on
// every failure, also when the module holds no names (it is terminated).
QEVContainer NewNamedContainer(void* instance, QEVReleaseProc destroy,
                               CQEVStringAtom QEVNameAtoms::*implName,
                               CQEVStringAtom QEVNameAtoms::*ifaceName) {
  const QEVNameAtoms* names;
  // Only the name lookup is guarded: once NewLibraryContainer is called, the instance is its to
  // destroy, and a second destroy here would delete it twice.
  try {
    names = &NameAtoms();
  } catch (...) {
    destroy(instance);
    throw;
  }
  return QEV_T_MT::NewLibraryContainer(instance, destroy, names->*implName,
                                       names->*ifaceName);
}

void* FindInstance(QEVContainer container, const CQEVStringAtom& implName) {
  void* instance = QEV_T_MT::FindImplementation(container, implName);
  // Turns a missing instance into an exception, so callers can cast and use the result without a
  // null test.
  if (instance == nullptr) QEV_T_MT::ThrowInvalidContainer();
  return instance;
}

}  // namespace

QEVContainer NewObjectContainer(BaseObject* object) {
  return NewNamedContainer(object, DestroyObject,
                           &QEVNameAtoms::pos_object_impl,
                           &QEVNameAtoms::pos_object_interface);
}

QEVContainer NewObjectContainer(DictIterator* iterator) {
  return NewNamedContainer(iterator, QEV_T_MT::DeleteInstance<DictIterator>,
                           &QEVNameAtoms::pos_dict_iterator_impl,
                           &QEVNameAtoms::pos_dict_iterator_interface);
}

BaseObject* FindImplementation(QEVContainer container) {
  return static_cast<BaseObject*>(
      FindInstance(container, NameAtoms().pos_object_impl));
}

DictIterator* FindIterator(QEVContainer container) {
  return static_cast<DictIterator*>(
      FindInstance(container, NameAtoms().pos_dict_iterator_impl));
}

}  // namespace NPOSObjectImpl
