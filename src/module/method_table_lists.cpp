// Every method-table list of the module with its terminator, in the one
// translation unit whose order of static construction fixes the order of the
// lazy-termination list. A feature that caches method tables declares its
// list in its folder and gets its row here.
#include "handles/object_vtabs.h"
#include "qev/pos.h"
#include "qev/stream.h"
#include "qev/validator.h"
#include "runtime/vtab_lists.h"
#include "validator/validator_vtabs.h"

namespace QEV_T_MT {
namespace {

// Each terminator is constructed right after its list; the order of the
// pairs fixes the order of the lazy-termination list.
QEVVTabList g_simpleStreamVTabs(QEV_PROC_ROW_COUNT(QEV_SIMPLE_STREAM_METHODS));
CQEVSimpleStreamTerminate g_simpleStreamTerminate(g_simpleStreamVTabs);

QEVVTabList g_rewindableStreamVTabs(
    QEV_PROC_ROW_COUNT(QEV_REWINDABLE_STREAM_METHODS));
CQEVRewindableStreamTerminate g_rewindableStreamTerminate(
    g_rewindableStreamVTabs);

QEVVTabList g_positionableStreamVTabs(
    QEV_PROC_ROW_COUNT(QEV_POSITIONABLE_STREAM_METHODS));
CQEVPositionableStreamTerminate g_positionableStreamTerminate(
    g_positionableStreamVTabs);

QEVVTabList g_propertyObjectVTabs(QEV_PROC_ROW_COUNT(POS_OBJECT_METHODS));
CPOSObjectTerminate g_propertyObjectTerminate(g_propertyObjectVTabs);

QEVVTabList g_validatorVTabs(QEV_PROC_ROW_COUNT(POS_VALIDATOR_METHODS));
CPOSValidatorTerminate g_validatorTerminate(g_validatorVTabs);

}  // namespace

QEVVTabList& SimpleStreamVTabs() { return g_simpleStreamVTabs; }
QEVVTabList& RewindableStreamVTabs() { return g_rewindableStreamVTabs; }
QEVVTabList& PositionableStreamVTabs() { return g_positionableStreamVTabs; }
QEVVTabList& PropertyObjectVTabs() { return g_propertyObjectVTabs; }
QEVVTabList& ValidatorVTabs() { return g_validatorVTabs; }

}  // namespace QEV_T_MT
