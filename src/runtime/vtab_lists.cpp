/*
 * Empties the method-table lists: termination deletes the head until none is left, relying on each
 * node's destructor to unlink it, while process detach only resets the list's fields.
 */
#include "runtime/vtab_lists.h"

namespace QEV_T_MT {

void CQEVVTabTerminate::OnTerminate() {
  while (list_.first != nullptr) delete list_.first;
}

void CQEVStreamVTabTerminate::OnProcessDetach() {
  list_.published.store(nullptr, std::memory_order_relaxed);
  list_.first = nullptr;
  list_.count = 0;
}

}  // namespace QEV_T_MT
