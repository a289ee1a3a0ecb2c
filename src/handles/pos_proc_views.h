// Typed views of the property interfaces' procedure tables, as the handles
// acquire them from the broker: View(procs).Method(args...) calls the row's
// procedure with its own procedure type.
#ifndef QEV_HANDLES_POS_PROC_VIEWS_H_
#define QEV_HANDLES_POS_PROC_VIEWS_H_

#include "qev/pos.h"
#include "runtime/proc_table.h"

namespace NPOSObjectImpl {

QEV_DEFINE_PROC_VIEW(POSObjectMethods, POS_OBJECT_METHODS)
QEV_DEFINE_PROC_VIEW(POSObjectStaticsProcs, POS_OBJECT_STATICS_METHODS)
QEV_DEFINE_PROC_VIEW(POSNumberProcs, POS_NUMBER_METHODS)
QEV_DEFINE_PROC_VIEW(POSStringProcs, POS_STRING_METHODS)
QEV_DEFINE_PROC_VIEW(POSUnicodeStringProcs, POS_UNICODE_STRING_METHODS)
QEV_DEFINE_PROC_VIEW(POSBinDataProcs, POS_BIN_DATA_METHODS)
QEV_DEFINE_PROC_VIEW(POSRawPointerProcs, POS_RAW_POINTER_METHODS)
QEV_DEFINE_PROC_VIEW(POSArrayProcs, POS_ARRAY_METHODS)
QEV_DEFINE_PROC_VIEW(POSDictProcs, POS_DICT_METHODS)
QEV_DEFINE_PROC_VIEW(POSDictIteratorProcs, POS_DICT_ITERATOR_METHODS)

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_POS_PROC_VIEWS_H_
