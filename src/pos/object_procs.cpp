// The procedures of POSObjectInterface (Clone, IsEqual: found per container)
// and POSObjectStatics (DebugDump, DebugDumpWithHeader, CreateFromText).
#include <iterator>

#include "handles/cpos_object.h"
#include "handles/nesting_guard.h"
#include "handles/route.h"
#include "pos/base_object.h"
#include "pos/create_from_text_parser.h"
#include "pos/object_container.h"
#include "pos/pos_interfaces.h"
#include "qev/pos.h"
#include "runtime/boundary.h"
#include "runtime/proc_table.h"

namespace NPOSObjectImpl {
namespace {

using QEV_T_MT::ReportingBoundary;

// Scalars answer the very container they were given; arrays and
// dictionaries a new container holding a deep copy.
QEVContainer QEV_CALL Clone(QEVContainer object) {
  NestingGuard::OnProcedureEntry();
  return ReportingBoundary<QEVContainer>(nullptr, [&] {
    BaseObject* original = FindImplementation(object);
    BaseObject* clone = original->Clone();
    return clone == original ? object : NewObjectContainer(clone);
  });
}

int32_t QEV_CALL IsEqual(QEVContainer object, QEVContainer other) {
  NestingGuard::OnProcedureEntry();
  return ReportingBoundary<int32_t>(0, [&] {
    const CPOSObject otherHandle(other);
    return FindImplementation(object)->IsEqual(otherHandle) ? 1 : 0;
  });
}

// Writes nothing: reports only when `object` is not a valid property object.
void QEV_CALL DebugDump(QEVContainer object) {
  ReportingBoundary([&] { CPOSObject handle(object); });
}

void QEV_CALL DebugDumpWithHeader(QEVContainer object, const char*) {
  DebugDump(object);
}

// A syntax error answers null with the position set and reports nothing.
QEVContainer QEV_CALL CreateFromText(const char* text,
                                     const char** errorPosition) {
  if (errorPosition != nullptr) *errorPosition = nullptr;
  return ReportingBoundary<QEVContainer>(nullptr, [&] {
    return NPOSObjectImpl::CreateFromText(text, errorPosition).HandOut();
  });
}

const QEV_T_MT::QEVProcEntry kObjectEntries[] = {
    POS_OBJECT_METHODS(QEV_PROC_ENTRY_ROW)};
const QEV_T_MT::QEVProcEntry kStaticsEntries[] = {
    POS_OBJECT_STATICS_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace

const QEV_T_MT::QEVProcEntry* OwnObjectStaticsProcs() {
  return kStaticsEntries;
}

bool RegisterObjectInterface() {
  return QEV_T_MT::QEVRegisterProcs(kObjectEntries, std::size(kObjectEntries),
                                    POS_OBJECT_INTERFACE);
}

bool RegisterObjectStatics() {
  return QEV_T_MT::QEVRegisterProcs(kStaticsEntries, std::size(kStaticsEntries),
                                    POS_OBJECT_STATICS);
}

}  // namespace NPOSObjectImpl
