/*
 * Forwards a debug dump to the library's own POSObjectStatics interface. One macro list yields
 * both the typed view of the methods and the name rows given to the file-wide cache, so the two
 * stay in step.
 */
#include "validator/pos_object_statics.h"

#include <iterator>

#include "qev/pos.h"
#include "runtime/interface_cache.h"

namespace NPOSValidatorImpl {

namespace {

QEV_DEFINE_PROC_VIEW(POSObjectStaticsProcs, POS_OBJECT_STATICS_METHODS)

const QEV_T_MT::QEVProcName kStaticsRows[] = {
    POS_OBJECT_STATICS_METHODS(QEV_PROC_NAME_ROW)};

QEV_T_MT::QEVInterfaceCache<std::size(kStaticsRows)> statics(POS_OBJECT_STATICS,
                                                             kStaticsRows);

}  // namespace

void DebugDump(const CPOSObject& object) {
  if (const QEVProc* procs = statics.Get()) {
    POSObjectStaticsProcs(procs).DebugDump(object.Container());
  }
}

}  // namespace NPOSValidatorImpl
