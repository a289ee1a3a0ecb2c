#include "runtime/name_atoms.h"

#include "qev/pos.h"
#include "qev/streamer.h"
#include "qev/utils_dir.h"
#include "qev/validator.h"
#include "runtime/errors.h"

namespace QEV_T_MT {
namespace name_atoms_record {

QEVNameAtoms* current = nullptr;

void ThrowNotInitialized() {
  throw ZORException("the utilities module is not initialized");
}

}  // namespace name_atoms_record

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

void CreateNameAtoms() {
  DestroyNameAtoms();
  name_atoms_record::current = new QEVNameAtoms();
}

void DestroyNameAtoms() noexcept {
  delete name_atoms_record::current;
  name_atoms_record::current = nullptr;
}

}  // namespace QEV_T_MT
