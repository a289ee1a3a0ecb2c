// Per-signature caches of container method tables, and the lookup of the
// module's objects inside containers. Thread-safe: the slots are atomic
// (proc_table.h), since a refill rewrites them in place while threads that
// found the node before call through them.
//
// Containers of equal signature answer GetMethod alike, so a list keeps one
// node per signature it has met: the procedures of one kind's method rows,
// fetched once and refilled when the broker's unregister counter moves.
// Nodes are deleted only by the list's terminator, at termination.
//
// Each list publishes its nodes in a chain that lookups walk without the
// lock (a list meets only a few signatures). A lookup whose signature's node
// is current (filled completely at the counter's present value) is answered
// from it: atomic loads and pointer comparisons, also when threads alternate
// between signatures. Everything else (a new signature, a moved counter, an
// incomplete table) takes the locked path, which creates, refills and
// publishes nodes.
#ifndef QEV_RUNTIME_VTAB_H_
#define QEV_RUNTIME_VTAB_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/lock.h"
#include "qev/types.h"
#include "runtime/broker.h"
#include "runtime/client_base.h"
#include "runtime/double_linked_list.h"
#include "runtime/host_interfaces.h"
#include "runtime/proc_table.h"
#include "runtime/string_atom.h"

namespace QEV_T_MT {

struct QEVVTabList;

// The number of procedure slots allocated after a QEVVTabGeneric.
struct QEVSlotCount {
  uint32_t count;
};

// One cached method table, allocated in host memory with room for its
// list's method count of slots after the object:
//   new (QEVSlotCount{list.method_count}) QEVVTabGeneric(&list, ...)
class QEVVTabGeneric
    : public double_linked_list_element<QEVVTabGeneric, CQEVClientBasePMT> {
 public:
  static void* operator new(size_t size, QEVSlotCount slots);
  // Frees a node whose construction raised.
  static void operator delete(void* block, QEVSlotCount slots) noexcept;
  using CQEVClientBasePMT::operator delete;

  // A node for the containers whose signature text is `signatureText`,
  // linked at the head of `list`.
  QEVVTabGeneric(QEVVTabList* list, uint32_t slotCount,
                 const char* signatureText);
  // Releases the signature atom and unlinks the node from its list and from
  // the published chain. Only while no other thread uses the list (at
  // termination, or for a node never published).
  ~QEVVTabGeneric() override;

  QEVProcSlot* Slots() { return reinterpret_cast<QEVProcSlot*>(this + 1); }

  CQEVStringAtom signature;
  uint32_t acquiredAt = 0;
  bool valid = false;
  // The signature text the node is found by; equals signature.Text() once
  // the node is filled. Never changes, so the unlocked path may read it.
  const char* const key;
  // The counter value of the last complete fill; 0 while the node is not
  // valid or being refilled. Stored last by a fill (release), so a reader
  // that finds the counter's present value here (acquire) sees the slots of
  // that fill.
  std::atomic<uint32_t> current_at{0};
  // The node published before this one in its list's chain; written before
  // this node is published (release) and then never while the chain may be
  // walked.
  QEVVTabGeneric* published_next = nullptr;

 private:
  QEVVTabList* const list_;
};

// The nodes of one kind of method table, with the lock that serialises
// lookups, creation and refills. A static object; its destructor frees no
// node (its terminator does that at termination).
struct QEVVTabList : public QEVDLLHead<QEVVTabGeneric> {
  explicit QEVVTabList(uint32_t method_count);

  qev_platform::Lock lock;
  const uint32_t method_count;
  // The chain of published nodes, newest first (linked by published_next),
  // or null: every node whose first fill did not raise, published after it
  // (release).
  std::atomic<QEVVTabGeneric*> published{nullptr};
};

// Fills slots (method_count of them) for container; true when every slot was
// found.
using QEVVTabFillProc = bool (*)(QEVContainer container, QEVProcSlot* slots);

// The slots of container's method table in list, filled with fill when the
// node is new or stale; null when the table is incomplete (the caller raises
// "invalid container"). Raises "couldn't get signature" for a null container
// or one without signature text. The slots belong to the node: they stay
// valid until termination and see refills at once. Without the lock when the
// published node of the container's signature is current.
inline QEVProcSlot* GetVTab(QEVVTabList& list, QEVContainer container,
                            QEVVTabFillProc fill);
// GetVTab's locked path: everything but the answer from a current node.
QEVProcSlot* GetVTabLocked(QEVVTabList& list, QEVContainer container,
                           QEVVTabFillProc fill);

// The common body of fill procedures: for each row, in order, GetMethod with
// atoms of its names; raises a GetMethod error, answers false at the first
// missing method.
//   bool FillDict(QEVContainer c, QEVProcSlot* slots) {
//     return FillVTabRows(c, kDictRows, std::size(kDictRows), slots);
//   }
bool FillVTabRows(QEVContainer container, const QEVProcName* rows, size_t count,
                  QEVProcSlot* slots);

// The module's object held in container under implName (one of NameAtoms()):
// the primary instance when its implementation-name text is implName's,
// otherwise what NGetInstance finds, whose error is raised.
inline void* FindImplementation(QEVContainer container,
                                const CQEVStringAtom& implName);
// FindImplementation's way through NGetInstance.
void* FindInstanceThroughBroker(QEVContainer container,
                                const CQEVStringAtom& implName);

inline QEVProcSlot* GetVTab(QEVVTabList& list, QEVContainer container,
                            QEVVTabFillProc fill) {
  // The common case: a signature met before, nothing unregistered since its
  // node's fill. A counter of 0 (no bootstrap) never matches.
  if (container != nullptr) {
    const char* signature = PrimaryInstanceOf(container)->signature;
    for (QEVVTabGeneric* node = list.published.load(std::memory_order_acquire);
         node != nullptr; node = node->published_next) {
      if (node->key != signature) continue;
      const uint32_t counter = UnregisterCounter();
      if (counter != 0 &&
          node->current_at.load(std::memory_order_acquire) == counter) {
        return node->Slots();
      }
      break;
    }
  }
  return GetVTabLocked(list, container, fill);
}

inline void* FindImplementation(QEVContainer container,
                                const CQEVStringAtom& implName) {
  if (container != nullptr && implName.Text() != nullptr) {
    const QEVPrimaryInstanceRecord* primary = PrimaryInstanceOf(container);
    if (primary->implName == implName.Text()) return primary->instance;
  }
  return FindInstanceThroughBroker(container, implName);
}

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_VTAB_H_
