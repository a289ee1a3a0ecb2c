/* The host's string atoms: interned, reference-counted texts. Equal texts give
 * the same atom and the same text address, valid while the atom lives.
 * NewStringAtom answers one reference (or null); DeleteStringAtom drops one. */
#ifndef QEV_STRING_ATOM_H_
#define QEV_STRING_ATOM_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

typedef QEVAtom(QEV_CALL* QEVNewStringAtomProc)(const char* text);
typedef void(QEV_CALL* QEVDeleteStringAtomProc)(QEVAtom atom);
typedef const char*(QEV_CALL* QEVGetCStringProc)(QEVAtom atom);
typedef void(QEV_CALL* QEVAddRefStringAtomProc)(QEVAtom atom);

#define QEV_STRING_INTERFACE "QEVStringInterface"

#define QEV_STRING_METHODS(X)                                             \
  X(NewStringAtom, "QEVNewStringAtomProc", QEVNewStringAtomProc)          \
  X(DeleteStringAtom, "QEVDeleteStringAtomProc", QEVDeleteStringAtomProc) \
  X(GetCString, "QEVGetCStringProc", QEVGetCStringProc)                   \
  X(AddRef, "QEVAddRefStringAtomProc", QEVAddRefStringAtomProc)

QEV_EXTERN_C_END

#endif /* QEV_STRING_ATOM_H_ */
