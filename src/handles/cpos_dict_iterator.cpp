#include "handles/cpos_dict_iterator.h"

#include <utility>

#include "handles/class_wide_table.h"
#include "handles/own_procs.h"
#include "handles/pos_proc_views.h"
#include "runtime/host_interfaces.h"

namespace {

using NPOSObjectImpl::POSDictIteratorProcs;
using QEV_T_MT::HostContainer;

NPOSObjectImpl::ClassWideTable<POSDictIteratorProcs> g_table(
    POS_DICT_ITERATOR_INTERFACE);

// Takes a reference to `container`; raises "invalid container" when refused.
QEVContainer Attach(QEVContainer container) {
  if (HostContainer().AddRef(container) == 0) {
    QEV_T_MT::ThrowInvalidContainer();
  }
  return container;
}

// With the module's own procedure in the table, its work is done here so
// that a failure (out of memory) is raised as itself rather than reported
// and answered as a null iterator.
QEVContainer NewIterator(const CPOSDict& dict) {
  const QEV_T_MT::QEVProcSlot* procs = g_table.Refresh();
  if (procs == nullptr) return nullptr;
  const POSDictIteratorProcs table(procs);
  if (table.At(POSDictIteratorProcs::kNewPOSDictIterator) ==
      NPOSObjectImpl::ownNewPOSDictIterator) {
    return NPOSObjectImpl::NewDictIterator(dict.Container());
  }
  return table.NewPOSDictIterator(dict.Container());
}

}  // namespace

CPOSDictIterator::CPOSDictIterator(const CPOSDict& dict)
    : container_(Attach(NewIterator(dict))) {}

CPOSDictIterator::CPOSDictIterator(const CPOSDictIterator& other)
    : container_(other.container_ == nullptr ? nullptr
                                             : Attach(other.container_)) {}

CPOSDictIterator& CPOSDictIterator::operator=(const CPOSDictIterator& other) {
  if (this != &other) {
    CPOSDictIterator copy(other);
    std::swap(container_, copy.container_);
  }
  return *this;
}

CPOSDictIterator::~CPOSDictIterator() {
  if (container_ != nullptr) HostContainer().Release(container_);
}

void CPOSDictIterator::Begin() const { g_table.Current().Begin(container_); }

void CPOSDictIterator::Next() const { g_table.Current().Next(container_); }

bool CPOSDictIterator::IsDone() const {
  return g_table.Current().IsDone(container_) != 0;
}

const char* CPOSDictIterator::CurKey() const {
  return g_table.Current().CurKey(container_);
}
