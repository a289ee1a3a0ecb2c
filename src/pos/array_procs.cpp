// The procedures of POSArrayInterface. A value is taken into a handle (a
// reference and its method table) before the array is touched, so a value
// that is not a valid property object changes nothing.
#include <iterator>
#include <utility>

#include "handles/route.h"
#include "pos/array_object.h"
#include "pos/object_container.h"
#include "pos/pos_interfaces.h"
#include "qev/pos.h"
#include "runtime/boundary.h"
#include "runtime/proc_table.h"

namespace NPOSObjectImpl {
namespace {

using QEV_T_MT::ReportingBoundary;

QEVContainer QEV_CALL NewPOSArray() {
  return ReportingBoundary<QEVContainer>(
      nullptr, [] { return NewObjectContainer(new Array); });
}

int32_t QEV_CALL IsPOSArray(QEVContainer object) {
  return ReportingBoundary<int32_t>(
      0, [&] { return IsKind<Array>(object) ? 1 : 0; });
}

// Null for an index out of range or an empty slot, without a report.
QEVContainer QEV_CALL GetAt(QEVContainer array, uint32_t index) {
  return ReportingBoundary<QEVContainer>(nullptr, [&] {
    return GetTypedInstance<Array>(array)->ElementAt(index);
  });
}

uint32_t QEV_CALL Count(QEVContainer array) {
  return ReportingBoundary<uint32_t>(
      0, [&] { return GetTypedInstance<Array>(array)->count(); });
}

void QEV_CALL SetAt(QEVContainer array, uint32_t index, QEVContainer value) {
  ReportingBoundary([&] {
    CPOSObject element(value);
    GetTypedInstance<Array>(array)->SetAt(index, std::move(element));
  });
}

void QEV_CALL Append(QEVContainer array, QEVContainer value) {
  ReportingBoundary([&] {
    CPOSObject element(value);
    GetTypedInstance<Array>(array)->Append(std::move(element));
  });
}

// Nothing for an index out of range.
void QEV_CALL Remove(QEVContainer array, uint32_t index) {
  ReportingBoundary([&] { GetTypedInstance<Array>(array)->Remove(index); });
}

const QEV_T_MT::QEVProcEntry kEntries[] = {
    POS_ARRAY_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace

void AppendMoved(QEVContainer array, CPOSObject&& value, OwnFailure failure) {
  // Outlives the work: a refused value goes after the failure.
  CPOSObject element(std::move(value));
  const auto work = [&] {
    element.CheckMethods();
    GetTypedInstance<Array>(array)->Append(std::move(element));
  };
  if (failure == OwnFailure::kRaised) {
    work();
  } else {
    ReportingBoundary(work);
  }
}

const QEV_T_MT::QEVProcEntry* OwnArrayProcs() { return kEntries; }

bool RegisterArrayInterface() {
  return QEV_T_MT::QEVRegisterProcs(kEntries, std::size(kEntries),
                                    POS_ARRAY_INTERFACE);
}

}  // namespace NPOSObjectImpl
