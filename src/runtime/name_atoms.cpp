#include "runtime/name_atoms.h"

#include "qev/pos.h"
#include "qev/streamer.h"
#include "qev/utils_dir.h"
#include "qev/validator.h"
#include "runtime/errors.h"

namespace QEV_T_MT {
namespace {

QEVNameAtoms* g_nameAtoms = nullptr;

}  // namespace

QEVNameAtoms::QEVNameAtoms()
    : posObjectImpl("POSObjectImpl"),
      posObjectInterface(POS_OBJECT_INTERFACE),
      posDictIteratorImpl("POSDictIteratorImpl"),
      posDictIteratorInterface(POS_DICT_ITERATOR_INTERFACE),
      posStreamerImpl("POSStreamerImpl"),
      posStreamerInterface(POS_STREAMER_INTERFACE),
      posValidatorImpl("POSValidatorImpl"),
      posValidatorInterface(POS_VALIDATOR_INTERFACE),
      utilsDir("QEVUtilsDir"),
      utilsDirInterface(QEV_UTILS_DIR_INTERFACE) {}

const QEVNameAtoms& NameAtoms() {
  if (g_nameAtoms == nullptr) {
    throw ZORException("the utilities module is not initialized");
  }
  return *g_nameAtoms;
}

void CreateNameAtoms() {
  DestroyNameAtoms();
  g_nameAtoms = new QEVNameAtoms();
}

void DestroyNameAtoms() noexcept {
  delete g_nameAtoms;
  g_nameAtoms = nullptr;
}

}  // namespace QEV_T_MT
