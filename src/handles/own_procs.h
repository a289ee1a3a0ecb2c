// The module's own procedures as the handles may call them directly. The
// property objects (pos/) define them; a handle uses them only when its
// class-wide table holds the module's own procedure, so that the work is the
// procedure's own.
#ifndef QEV_HANDLES_OWN_PROCS_H_
#define QEV_HANDLES_OWN_PROCS_H_

#include "handles/cpos_object.h"
#include "qev/types.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {

// The work of POSArrayInterface's Append and POSDictInterface's Put for a
// value that a handle moves in. A handle whose class-wide table holds the
// module's own procedure (ownAppend, ownPut) may call these instead: the
// array or dictionary keeps the handle's reference rather than taking one of
// its own while the handle gives its back. Everything else is the
// procedure's: the value is checked as the procedure checks it (a method
// table found now), failures are reported the same way, and a value that is
// refused is released after the report, as the caller's handle would be.
extern const QEVProc ownAppend;
extern const QEVProc ownPut;

// As Append(array, value.Container()); `value` is left empty.
void AppendMoved(QEVContainer array, CPOSObject&& value) noexcept;
// As Put(dict, key.Atom(), value.Container()); `key` and `value` are left
// empty (a new entry keeps the key's reference).
void PutMoved(QEVContainer dict, QEV_T_MT::CQEVStringAtom&& key,
              CPOSObject&& value) noexcept;

// The work of POSDictIteratorInterface's NewPOSDictIterator: a new iterator
// container (no reference) on the module's dictionary in `dict`. Raises its
// failures, where the published procedure (ownNewPOSDictIterator) reports
// them and answers null; a handle whose class-wide table holds that
// procedure calls this instead, so that its caller meets the failure itself.
QEVContainer NewDictIterator(QEVContainer dict);
extern const QEVProc ownNewPOSDictIterator;

// Readers that answer from the object alone and run nothing else: Count and
// GetAt of POSArrayInterface, Get of POSStringInterface. Where a handle
// class's table holds them, a reader of the module's own objects may read
// the objects directly and call nothing a host could tell apart.
extern const QEVProc ownArrayCount;
extern const QEVProc ownArrayGetAt;
extern const QEVProc ownStringGet;

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_OWN_PROCS_H_
