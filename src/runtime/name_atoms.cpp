#include "runtime/name_atoms.h"

#include "runtime/errors.h"

namespace QEV_T_MT {
namespace name_atoms_record {

QEVNameAtoms* current = nullptr;

void ThrowNotInitialized() {
  throw ZORException("the utilities module is not initialized");
}

}  // namespace name_atoms_record

QEVNameAtoms::QEVNameAtoms(const char* const* texts)
    : posObjectImpl(texts[0]),
      posObjectInterface(texts[1]),
      posDictIteratorImpl(texts[2]),
      posDictIteratorInterface(texts[3]),
      posStreamerImpl(texts[4]),
      posStreamerInterface(texts[5]),
      posValidatorImpl(texts[6]),
      posValidatorInterface(texts[7]),
      utilsDir(texts[8]),
      utilsDirInterface(texts[9]) {}

void CreateNameAtoms(const char* const* texts) {
  DestroyNameAtoms();
  name_atoms_record::current = new QEVNameAtoms(texts);
}

void DestroyNameAtoms() noexcept {
  delete name_atoms_record::current;
  name_atoms_record::current = nullptr;
}

}  // namespace QEV_T_MT
