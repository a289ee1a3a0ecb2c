// The module's own property objects seen from the streamer, for the writer's
// kind dispatch and scalar reads without a call through the handles.
#ifndef QEV_STREAMER_OWN_OBJECT_H_
#define QEV_STREAMER_OWN_OBJECT_H_

#include "handles/cpos_object.h"
#include "pos/base_object.h"
#include "runtime/host_interfaces.h"
#include "runtime/name_atoms.h"

namespace NPOSStreamerImpl {

// The property object that this module made and `container` holds, found
// with one comparison of the container's primary instance and no call; null
// for a null container, for another implementation's object (which only its
// handle may ask) and while the module holds no names. The object lives as
// long as the container does. Thread-safe as reading the container is.
inline const NPOSObjectImpl::BaseObject* OwnObjectOf(QEVContainer container) {
  const QEV_T_MT::QEVNameAtoms* names = QEV_T_MT::name_atoms_record::current;
  if (container == nullptr || names == nullptr) return nullptr;
  const char* const impl_name = names->pos_object_impl.Text();
  const QEVPrimaryInstanceRecord* primary =
      QEV_T_MT::PrimaryInstanceOf(container);
  if (impl_name == nullptr || primary->implName != impl_name) return nullptr;
  return static_cast<const NPOSObjectImpl::BaseObject*>(primary->instance);
}
// The same for the container of a handle, which keeps the object alive.
inline const NPOSObjectImpl::BaseObject* OwnObjectOf(const CPOSObject& object) {
  return OwnObjectOf(object.Container());
}

// OwnObjectOf's object as class T (one of the seven kinds), or null when
// there is none or it is of another kind.
template <class T>
const T* OwnObjectAs(QEVContainer container) {
  const NPOSObjectImpl::BaseObject* own = OwnObjectOf(container);
  return own != nullptr && own->kind() == T::kKind ? static_cast<const T*>(own)
                                                   : nullptr;
}
template <class T>
const T* OwnObjectAs(const CPOSObject& object) {
  return OwnObjectAs<T>(object.Container());
}

}  // namespace NPOSStreamerImpl

#endif  // QEV_STREAMER_OWN_OBJECT_H_
