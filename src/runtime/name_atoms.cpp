/*
 * Makes and destroys the one record behind NameAtoms(), whose pointer is null whenever no record
 * exists.
 */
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
    : pos_object_impl(texts[0]),
      pos_object_interface(texts[1]),
      pos_dict_iterator_impl(texts[2]),
      pos_dict_iterator_interface(texts[3]),
      pos_streamer_impl(texts[4]),
      pos_streamer_interface(texts[5]),
      pos_validator_impl(texts[6]),
      pos_validator_interface(texts[7]),
      utils_dir(texts[8]),
      utils_dir_interface(texts[9]) {}

void CreateNameAtoms(const char* const* texts) {
  // Clearing the old record first leaves the pointer null if making the new one raises, so
  // NameAtoms() then raises instead of answering a destroyed record.
  DestroyNameAtoms();
  name_atoms_record::current = new QEVNameAtoms(texts);
}

void DestroyNameAtoms() noexcept {
  delete name_atoms_record::current;
  name_atoms_record::current = nullptr;
}

}  // namespace QEV_T_MT
