// CQEVStringAtom: a holder of one counted reference to a host string atom.
#ifndef QEV_RUNTIME_STRING_ATOM_H_
#define QEV_RUNTIME_STRING_ATOM_H_

#include "qev/types.h"

namespace QEV_T_MT {

// Holds an atom and its interned text, or nothing (both null). Because atoms
// are interned, two holders of equal texts have the same Text() address and
// compare equal.
class CQEVStringAtom {
 public:
  CQEVStringAtom() noexcept : atom_(nullptr), text_(nullptr) {}
  // A new atom for text; std::bad_alloc when the host answers null.
  explicit CQEVStringAtom(const char* text);
  // Takes over the caller's reference to atom (null: empty).
  static CQEVStringAtom Adopt(QEVAtom atom) noexcept;
  // Adds a reference of its own to atom (null: empty).
  static CQEVStringAtom Share(QEVAtom atom) noexcept;

  CQEVStringAtom(const CQEVStringAtom& other) noexcept;
  CQEVStringAtom(CQEVStringAtom&& other) noexcept;
  CQEVStringAtom& operator=(const CQEVStringAtom& other) noexcept;
  CQEVStringAtom& operator=(CQEVStringAtom&& other) noexcept;
  ~CQEVStringAtom();

  QEVAtom Atom() const noexcept { return atom_; }
  const char* Text() const noexcept { return text_; }
  bool IsEmpty() const noexcept { return atom_ == nullptr; }

  // Gives the reference up to the caller (for out-parameters) and leaves
  // the holder empty.
  QEVAtom Detach() noexcept;
  // Drops the reference held, if any.
  void Reset() noexcept;

  friend bool operator==(const CQEVStringAtom& a, const CQEVStringAtom& b) {
    return a.text_ == b.text_;
  }
  friend bool operator!=(const CQEVStringAtom& a, const CQEVStringAtom& b) {
    return a.text_ != b.text_;
  }

 private:
  explicit CQEVStringAtom(QEVAtom atom) noexcept;

  QEVAtom atom_;
  const char* text_;
};

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_STRING_ATOM_H_
