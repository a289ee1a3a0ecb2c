#include "pos/object_container.h"

#include "pos/deferred_destruction.h"
#include "pos/dict_iterator.h"
#include "runtime/host_interfaces.h"
#include "runtime/name_atoms.h"
#include "runtime/vtab.h"

namespace NPOSObjectImpl {
namespace {

using QEV_T_MT::CQEVStringAtom;
using QEV_T_MT::HostContainer;
using QEV_T_MT::NameAtoms;

void QEV_CALL DestroyObject(void* instance) {
  DeferredDestruction::Destroy(static_cast<BaseObject*>(instance));
}

void QEV_CALL DestroyIterator(void* instance) {
  delete static_cast<DictIterator*>(instance);
}

QEVContainer NewContainer(void* instance, const CQEVStringAtom& implName,
                          QEVReleaseProc destroy,
                          const CQEVStringAtom& ifaceName) {
  QEVContainer container = nullptr;
  QEV_T_MT::ThrowIfError(
      HostContainer().NewFullContainer(&container, instance, implName.Atom(),
                                       destroy, ifaceName.Atom(), 0, 0, 0));
  return container;
}

void* FindInstance(QEVContainer container, const CQEVStringAtom& implName) {
  void* instance = QEV_T_MT::FindImplementation(container, implName);
  if (instance == nullptr) QEV_T_MT::ThrowInvalidContainer();
  return instance;
}

}  // namespace

QEVContainer NewObjectContainer(BaseObject* object) {
  try {
    const auto& names = NameAtoms();
    return NewContainer(static_cast<void*>(object), names.posObjectImpl,
                        DestroyObject, names.posObjectInterface);
  } catch (...) {
    DeferredDestruction::Destroy(object);
    throw;
  }
}

QEVContainer NewObjectContainer(DictIterator* iterator) {
  try {
    const auto& names = NameAtoms();
    return NewContainer(static_cast<void*>(iterator), names.posDictIteratorImpl,
                        DestroyIterator, names.posDictIteratorInterface);
  } catch (...) {
    delete iterator;
    throw;
  }
}

BaseObject* FindImplementation(QEVContainer container) {
  return static_cast<BaseObject*>(
      FindInstance(container, NameAtoms().posObjectImpl));
}

DictIterator* FindIterator(QEVContainer container) {
  return static_cast<DictIterator*>(
      FindInstance(container, NameAtoms().posDictIteratorImpl));
}

}  // namespace NPOSObjectImpl
