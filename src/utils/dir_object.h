// Directory objects: the implementation objects of the containers named
// "QEVUtilsDir"/"QEVUtilsDirInterface".
#ifndef QEV_UTILS_DIR_OBJECT_H_
#define QEV_UTILS_DIR_OBJECT_H_

#include <utility>

#include "qev/types.h"
#include "runtime/client_base.h"
#include "runtime/string_atom.h"

namespace NQEVUtilsImpl {

// Holds the directory's path exactly as it was given or as the platform
// answered it: neither normalised nor checked for existence. Immutable.
class QEVUtilsDirImpl : public QEV_T_MT::CQEVClientBase {
 public:
  explicit QEVUtilsDirImpl(QEV_T_MT::CQEVStringAtom path)
      : path_(std::move(path)) {}

  const char* Path() const { return path_.Text(); }

 private:
  QEV_T_MT::CQEVStringAtom path_;
};

// A new directory container for path (a held atom, not empty) carrying no
// reference yet. The container owns the object and destroys it with its last
// reference.
QEVContainer NewDirObject(QEV_T_MT::CQEVStringAtom path);

// A new directory container for a path text.
QEVContainer NewDirObject(const char* path);

// The directory object of container; raises the broker's lookup error when
// the container holds none (null and other kinds included).
const QEVUtilsDirImpl& FindDirObject(QEVContainer container);

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_DIR_OBJECT_H_
