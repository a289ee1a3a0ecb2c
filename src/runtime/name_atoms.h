// QEVNameAtoms: the atoms under which the module names its containers, made
// once per initialisation.
#ifndef QEV_RUNTIME_NAME_ATOMS_H_
#define QEV_RUNTIME_NAME_ATOMS_H_

#include "runtime/client_base.h"
#include "runtime/string_atom.h"

namespace QEV_T_MT {

// The number of name atoms: two per kind of container the module makes.
inline constexpr size_t kNameAtomCount = 10;

// A container made by the module gets the implementation-name and
// interface-name atoms of its kind; a published procedure finds its object
// again through the implementation name (FindImplementation). The members
// are made in declaration order, from the texts the feature table gives
// (module/features.h), and released in the reverse order.
struct QEVNameAtoms : public CQEVClientBase {
  // texts: kNameAtomCount texts, in member order.
  explicit QEVNameAtoms(const char* const* texts);

  CQEVStringAtom pos_object_impl;
  CQEVStringAtom pos_object_interface;
  CQEVStringAtom pos_dict_iterator_impl;
  CQEVStringAtom pos_dict_iterator_interface;
  CQEVStringAtom pos_streamer_impl;
  CQEVStringAtom pos_streamer_interface;
  CQEVStringAtom pos_validator_impl;
  CQEVStringAtom pos_validator_interface;
  CQEVStringAtom utils_dir;
  CQEVStringAtom utils_dir_interface;
};

namespace name_atoms_record {
// Behind NameAtoms(); only name_atoms.cpp writes it.
extern QEVNameAtoms* current;
// Raises the ZORException of NameAtoms() outside an initialisation.
[[noreturn]] void ThrowNotInitialized();
}  // namespace name_atoms_record

// The record of the current initialisation. Raises a ZORException when the
// module is not initialised.
inline const QEVNameAtoms& NameAtoms() {
  if (name_atoms_record::current == nullptr) {
    name_atoms_record::ThrowNotInitialized();
  }
  return *name_atoms_record::current;
}

// Makes the record in host memory from kNameAtomCount texts in member order
// (std::bad_alloc when memory or an atom cannot be had; then nothing is left
// behind), and destroys it again.
void CreateNameAtoms(const char* const* texts);
void DestroyNameAtoms() noexcept;

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_NAME_ATOMS_H_
