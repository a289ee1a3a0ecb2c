// The way from implementation objects to containers and back.
//
// A property object's container holds its BaseObject as the primary
// instance named "POSObjectImpl", with interface name "POSObjectInterface";
// an iterator's holds its DictIterator under "POSDictIteratorImpl" and
// "POSDictIteratorInterface". Finding the object is one pointer comparison
// on the common path (FindImplementation of the runtime).
#ifndef QEV_POS_OBJECT_CONTAINER_H_
#define QEV_POS_OBJECT_CONTAINER_H_

#include "pos/base_object.h"
#include "qev/types.h"
#include "runtime/errors.h"

namespace NPOSObjectImpl {

class DictIterator;

// Wraps `object`, which the call owns from now on, in a new container
// without reference. On failure `object` is deleted and the broker's error
// raised.
QEVContainer NewObjectContainer(BaseObject* object);
QEVContainer NewObjectContainer(DictIterator* iterator);

// The property object held in `container`; raises the broker's error when
// there is none (a null container included).
BaseObject* FindImplementation(QEVContainer container);
// The iterator held in `container`; raises the broker's error when there is
// none.
DictIterator* FindIterator(QEVContainer container);

// The object held in `container` as class T (one of the seven kinds, each
// naming its kind kKind and its mismatch failure kNotThisKind); raises that
// failure when the object is of another kind.
template <class T>
T* GetTypedInstance(QEVContainer container) {
  BaseObject* object = FindImplementation(container);
  if (object->kind() != T::kKind) throw QEV_T_MT::POSException(T::kNotThisKind);
  return static_cast<T*>(object);
}

// False for a null container; otherwise whether it holds a T. Raises the
// broker's error when the container holds no property object.
template <class T>
bool IsKind(QEVContainer container) {
  return container != nullptr &&
         FindImplementation(container)->kind() == T::kKind;
}

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_OBJECT_CONTAINER_H_
