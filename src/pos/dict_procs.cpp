// The procedures of POSDictInterface. A key atom that the dictionary keeps
// (Put) is held with a reference of its own; the others are only read for
// the duration of the call, while the caller holds them. A value is taken
// into a handle before the dictionary is touched.
#include <iterator>
#include <utility>

#include "handles/route.h"
#include "pos/dict_object.h"
#include "pos/object_container.h"
#include "pos/pos_interfaces.h"
#include "qev/pos.h"
#include "runtime/boundary.h"
#include "runtime/proc_table.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {
namespace {

using QEV_T_MT::CQEVStringAtom;
using QEV_T_MT::ReportingBoundary;

QEVContainer QEV_CALL NewPOSDict() {
  return ReportingBoundary<QEVContainer>(
      nullptr, [] { return NewObjectContainer(new Dict); });
}

int32_t QEV_CALL IsPOSDict(QEVContainer object) {
  return ReportingBoundary<int32_t>(
      0, [&] { return IsKind<Dict>(object) ? 1 : 0; });
}

// Null for an absent key, without a report.
QEVContainer QEV_CALL Get(QEVContainer dict, QEVAtom key) {
  return ReportingBoundary<QEVContainer>(nullptr, [&] {
    const Dict* object = GetTypedInstance<Dict>(dict);
    return object->Find(KeyText(key));
  });
}

// Null for a path that leads nowhere, without a report.
QEVContainer QEV_CALL DeepGet(QEVContainer dict, QEVAtom path) {
  return ReportingBoundary<QEVContainer>(nullptr, [&] {
    return GetTypedInstance<Dict>(dict)->DeepGet(dict, path, kQuiet).HandOut();
  });
}

void QEV_CALL Put(QEVContainer dict, QEVAtom key, QEVContainer value) {
  ReportingBoundary([&] {
    CPOSObject entry(value);
    Dict* object = GetTypedInstance<Dict>(dict);
    object->Put(CQEVStringAtom::Share(key), std::move(entry));
  });
}

// Nothing for an absent key.
void QEV_CALL Remove(QEVContainer dict, QEVAtom key) {
  ReportingBoundary(
      [&] { GetTypedInstance<Dict>(dict)->Remove(KeyText(key)); });
}

const QEV_T_MT::QEVProcEntry kEntries[] = {
    POS_DICT_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace

void PutMoved(QEVContainer dict, CQEVStringAtom&& key, CPOSObject&& value,
              OwnFailure failure) {
  // Outlive the work: a refused value goes after the failure.
  CPOSObject entry(std::move(value));
  CQEVStringAtom keyAtom(std::move(key));
  const auto work = [&] {
    entry.CheckMethods();
    GetTypedInstance<Dict>(dict)->Put(std::move(keyAtom), std::move(entry));
  };
  if (failure == OwnFailure::kRaised) {
    work();
  } else {
    ReportingBoundary(work);
  }
}

const QEV_T_MT::QEVProcEntry* OwnDictProcs() { return kEntries; }

bool RegisterDictInterface() {
  return QEV_T_MT::QEVRegisterProcs(kEntries, std::size(kEntries),
                                    POS_DICT_INTERFACE);
}

}  // namespace NPOSObjectImpl
