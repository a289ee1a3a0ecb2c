// The procedures of POSDictIteratorInterface. An iterator is found under its
// own implementation name; a container without one reports the broker's
// error (IsDone then answers 1, done).
#include <iterator>

#include "handles/route.h"
#include "pos/dict_iterator.h"
#include "pos/dict_object.h"
#include "pos/object_container.h"
#include "pos/pos_interfaces.h"
#include "qev/pos.h"
#include "runtime/boundary.h"
#include "runtime/proc_table.h"

namespace NPOSObjectImpl {

QEVContainer NewDictIterator(QEVContainer dict) {
  const Dict* object = GetTypedInstance<Dict>(dict);
  return NewObjectContainer(new DictIterator(object->tree()));
}

namespace {

using QEV_T_MT::ReportingBoundary;

QEVContainer QEV_CALL NewPOSDictIterator(QEVContainer dict) {
  return ReportingBoundary<QEVContainer>(nullptr,
                                         [&] { return NewDictIterator(dict); });
}

void QEV_CALL Begin(QEVContainer iterator) {
  ReportingBoundary([&] { FindIterator(iterator)->Begin(); });
}

void QEV_CALL Next(QEVContainer iterator) {
  ReportingBoundary([&] { FindIterator(iterator)->Next(); });
}

int32_t QEV_CALL IsDone(QEVContainer iterator) {
  return ReportingBoundary<int32_t>(
      1, [&] { return FindIterator(iterator)->IsDone() ? 1 : 0; });
}

// Null when the iterator is done.
const char* QEV_CALL CurKey(QEVContainer iterator) {
  return ReportingBoundary<const char*>(
      nullptr, [&] { return FindIterator(iterator)->CurKey(); });
}

const QEV_T_MT::QEVProcEntry kEntries[] = {
    POS_DICT_ITERATOR_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace

const QEV_T_MT::QEVProcEntry* OwnDictIteratorProcs() { return kEntries; }

bool RegisterDictIteratorInterface() {
  return QEV_T_MT::QEVRegisterProcs(kEntries, std::size(kEntries),
                                    POS_DICT_ITERATOR_INTERFACE);
}

}  // namespace NPOSObjectImpl
