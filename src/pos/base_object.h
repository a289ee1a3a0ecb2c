// BaseObject: the implementation object inside every property-object
// container. Objects live in host memory and are destroyed by the broker,
// through their container's destroy procedure, when the container's last
// reference goes.
#ifndef QEV_POS_BASE_OBJECT_H_
#define QEV_POS_BASE_OBJECT_H_

#include <cstdint>

#include "pos/cpos_object.h"
#include "runtime/client_base.h"

namespace NPOSObjectImpl {

// The seven kinds of property object; each implementation class names its
// own as kKind.
enum class ObjectKind : uint8_t {
  kNumber = 1,
  kString,
  kUnicodeString,
  kBinData,
  kRawPointer,
  kArray,
  kDict,
};

class BaseObject : public QEV_T_MT::CQEVClientBase {
 public:
  BaseObject(const BaseObject&) = delete;
  BaseObject& operator=(const BaseObject&) = delete;
  virtual ~BaseObject() = default;

  // An object holding the same value: the object itself for the immutable
  // scalars; a new object, owned by the caller, for arrays and dictionaries.
  virtual BaseObject* Clone() = 0;
  // True when `other` is of the same kind and holds an equal value; false
  // for an empty handle.
  virtual bool IsEqual(const CPOSObject& other) const = 0;

  // The kind of the class the object was made as; the exact kind test of
  // the typed lookups (no class derives from another kind's class).
  ObjectKind kind() const { return tag_.kind; }

 protected:
  explicit BaseObject(ObjectKind kind) { tag_.kind = kind; }

 private:
  friend class DeferredDestruction;
  // The kind while the object can be reached; the link to the next object
  // whose destruction waits for the running one once it is queued for
  // destruction (its container is gone by then, so nothing asks its kind).
  union Tag {
    ObjectKind kind;
    BaseObject* nextDeferred;
  } tag_;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_BASE_OBJECT_H_
