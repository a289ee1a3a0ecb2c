#include "handles/cpos_dict_iterator.h"

#include <utility>

#include "handles/route.h"
#include "runtime/host_interfaces.h"

namespace {

using NPOSObjectImpl::g_dict_iterator_route;
using NPOSObjectImpl::POSDictIteratorProcs;
using QEV_T_MT::HostContainer;

// Takes a reference to `container`; raises "invalid container" when refused.
QEVContainer Attach(QEVContainer container) {
  if (HostContainer().AddRef(container) == 0) {
    QEV_T_MT::ThrowInvalidContainer();
  }
  return container;
}

// While the route's procedure is the module's own, its work is done here so
// that a failure (out of memory) is raised as itself rather than reported
// and answered as a null iterator.
QEVContainer NewIterator(const CPOSDict& dict) {
  const QEV_T_MT::QEVProcSlot* procs = g_dict_iterator_route.Refresh();
  if (procs == nullptr) return nullptr;
  const POSDictIteratorProcs table(procs);
  if (g_dict_iterator_route.IsOwn(NPOSObjectImpl::RowBit<POSDictIteratorProcs>(
          POSDictIteratorProcs::kNewPOSDictIterator))) {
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

void CPOSDictIterator::Begin() const {
  g_dict_iterator_route.Current().Begin(container_);
}

void CPOSDictIterator::Next() const {
  g_dict_iterator_route.Current().Next(container_);
}

bool CPOSDictIterator::IsDone() const {
  return g_dict_iterator_route.Current().IsDone(container_) != 0;
}

const char* CPOSDictIterator::CurKey() const {
  return g_dict_iterator_route.Current().CurKey(container_);
}
