/*
 * Does the locked half of the method-table cache. GetVTabLocked finds or creates the node for a
 * container's signature, has the caller's procedure fill its slots, and publishes a new node for
 * the unlocked walk in GetVTab. The unregister counter decides freshness: a node remembers the
 * value read at its fill, and a different value later causes a refill in place, so slot pointers
 * handed out earlier stay good.
 */
#include "runtime/vtab.h"

#include <atomic>
#include <new>
#include <utility>

#include "runtime/broker.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace QEV_T_MT {
namespace {

constexpr uint32_t kVTabListSpinCount = 500;

// Looked up by the first list constructed and remembered, also when the
// system has no such function.
bool g_spinCountLookedUp = false;
qev_platform::SpinCountSetter g_spinCountSetter = nullptr;

qev_platform::SpinCountSetter SpinCountSetter() {
  if (!g_spinCountLookedUp) {
    g_spinCountSetter = qev_platform::FindSpinCountSetter();
    g_spinCountLookedUp = true;
  }
  return g_spinCountSetter;
}

const char* SignatureOf(QEVContainer container) {
  const char* signature =
      container != nullptr ? PrimaryInstanceOf(container)->signature : nullptr;
  if (signature == nullptr) ThrowNoSignature();
  return signature;
}

// Refills node for container. The node stays not valid when this raises.
void FillNode(QEVVTabGeneric& node, QEVContainer container,
              QEVVTabFillProc fill) {
  node.current_at.store(0, std::memory_order_relaxed);
  // Must be read before the fill. If the counter goes from 5 to 6 while slots are being fetched,
  // the node keeps 5 and the next lookup refills it; read afterwards, 6 would make old procedures
  // look current.
  node.acquiredAt = UnregisterCounter();
  node.valid = false;
  node.signature = CQEVStringAtom(SignatureOf(container));
  node.valid = fill(container, node.Slots());
  // An incomplete table keeps current_at at 0, so the unlocked path never answers from it.
  if (node.valid)
    node.current_at.store(node.acquiredAt, std::memory_order_release);
}

QEVVTabGeneric* FindNode(QEVVTabList& list, const char* signature) {
  // Compares addresses, not characters, which is enough because signature texts are interned.
  QEVVTabGeneric* node = list.first;
  while (node != nullptr && node->signature.Text() != signature) {
    node = node->Next();
  }
  return node;
}

}  // namespace

void* QEVVTabGeneric::operator new(size_t size, QEVSlotCount slots) {
  // Object and slots share one block: for 3 methods it is the object's size plus 3 slots, and
  // Slots() finds them right behind the object.
  return CQEVClientBase::operator new(size + slots.count * sizeof(QEVProcSlot));
}

void QEVVTabGeneric::operator delete(void* block, QEVSlotCount) noexcept {
  CQEVClientBase::operator delete(block);
}

QEVVTabGeneric::QEVVTabGeneric(QEVVTabList* list, uint32_t slotCount,
                               const char* signatureText)
    : key(signatureText), list_(list) {
  QEVProcSlot* slots = Slots();
  // The memory behind the object is raw until now; the atomics must be constructed before a fill
  // stores into them.
  for (uint32_t i = 0; i < slotCount; ++i) new (&slots[i]) QEVProcSlot(nullptr);
  LinkAtHead(list, this);
}

QEVVTabGeneric::~QEVVTabGeneric() {
  QEVVTabGeneric* node = list_->published.load(std::memory_order_relaxed);
  if (node == this) {
    list_->published.store(published_next, std::memory_order_relaxed);
    return;
  }
  // Searches for the node whose link names this one. A node that was never published is not found,
  // and the chain stays as it is.
  for (; node != nullptr; node = node->published_next) {
    if (node->published_next == this) {
      node->published_next = published_next;
      return;
    }
  }
}

QEVVTabList::QEVVTabList(uint32_t count) : method_count(count) {
  lock.SetSpinCount(SpinCountSetter(), kVTabListSpinCount);
}

QEVProcSlot* GetVTabLocked(QEVVTabList& list, QEVContainer container,
                           QEVVTabFillProc fill) {
  // Read before the lock is taken, so a container without a signature raises without touching the
  // list.
  const char* signature = SignatureOf(container);
  qev_platform::LockGuard guard(list.lock);
  QEVVTabGeneric* node = FindNode(list, signature);
  if (node == nullptr) {
    node = new (QEVSlotCount{list.method_count})
        QEVVTabGeneric(&list, list.method_count, signature);
    try {
      FillNode(*node, container, fill);
    } catch (...) {
      // The constructor has already linked the node into the list, so it has to be deleted, which
      // unlinks it, before the error leaves. The guard still holds the lock here.
      delete node;
      throw;
    }
    // The link is written before the release store, so a walker that sees the new head also sees
    // its link. Publishing B on a chain headed by A gives B, then A.
    node->published_next = list.published.load(std::memory_order_relaxed);
    list.published.store(node, std::memory_order_release);
  } else if (node->acquiredAt != UnregisterCounter()) {
    FillNode(*node, container, fill);
  }
  // An incomplete table is remembered as well: the fill is not tried again until the counter
  // moves.
  if (!node->valid) return nullptr;
  return node->Slots();
}

bool FillVTabRows(QEVContainer container, const QEVProcName* rows, size_t count,
                  QEVProcSlot* slots) {
  for (size_t i = 0; i < count; ++i) {
    CQEVStringAtom procType(rows[i].procType);
    CQEVStringAtom method(rows[i].method);
    // Starts null, so a GetMethod that reports no error but sets nothing counts as a missing
    // method.
    QEVProc proc = nullptr;
    QEVError error = HostContainer().GetMethod(&proc, container, method.Atom(),
                                               procType.Atom(), 0);
    procType.Reset();
    method.Reset();
    ThrowIfError(error);
    // Stored before the null test, so the slot of a missing method holds null while later slots
    // keep their former contents.
    StoreSlot(slots[i], proc);
    if (proc == nullptr) return false;
  }
  return true;
}

void* FindInstanceThroughBroker(QEVContainer container,
                                const CQEVStringAtom& implName) {
  void* instance = nullptr;
  ThrowIfError(
      HostContainer().NGetInstance(&instance, container, implName.Atom()));
  return instance;
}

}  // namespace QEV_T_MT
