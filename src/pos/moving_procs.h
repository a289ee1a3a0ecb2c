// The work of POSArrayInterface's Append and POSDictInterface's Put for a
// value that a handle moves in. A handle whose class-wide table holds the
// module's own procedure (ownAppend, ownPut) may call these instead: the
// array or dictionary keeps the handle's reference rather than taking one of
// its own while the handle gives its back. Everything else is the
// procedure's: the value is checked as the procedure checks it (a method
// table found now), failures are reported the same way, and a value that is
// refused is released after the report, as the caller's handle would be.
#ifndef QEV_POS_MOVING_PROCS_H_
#define QEV_POS_MOVING_PROCS_H_

#include "pos/cpos_object.h"
#include "qev/types.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {

extern const QEVProc ownAppend;
extern const QEVProc ownPut;

// As Append(array, value.Container()); `value` is left empty.
void AppendMoved(QEVContainer array, CPOSObject&& value) noexcept;
// As Put(dict, key.Atom(), value.Container()); `key` and `value` are left
// empty (a new entry keeps the key's reference).
void PutMoved(QEVContainer dict, QEV_T_MT::CQEVStringAtom&& key,
              CPOSObject&& value) noexcept;

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_MOVING_PROCS_H_
