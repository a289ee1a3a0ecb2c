// LazyTerminate: static objects that react to the module's lifecycle, kept
// in the one lazy-termination list.
#ifndef QEV_RUNTIME_LAZY_TERMINATE_H_
#define QEV_RUNTIME_LAZY_TERMINATE_H_

#include "runtime/double_linked_list.h"

namespace QEV_T_MT {

class LazyTerminate;
using QEVLazyTerminateList = QEVDLLHead<LazyTerminate>;

// Each object links itself at the head of the list when constructed, so the
// passes below visit the objects in the reverse order of their construction.
class LazyTerminate
    : public double_linked_list_element<LazyTerminate, QEVDLLEParent> {
 public:
  ~LazyTerminate() override = default;

  // At initialisation; false fails it.
  virtual bool OnInitialize() { return true; }
  // At termination: let go of what was acquired in the host.
  virtual void OnTerminate() {}
  // At process detach: forget host resources without calling the host.
  virtual void OnProcessDetach() {}

 protected:
  LazyTerminate();
};

// The one list of the module.
QEVLazyTerminateList& LazyTerminateList();

// OnInitialize on every element from the head. At the first false (or
// exception) OnTerminate runs on the elements before it, in list order, and
// the answer is false (the exception is swallowed).
bool InitializeLazyTerminates();
// OnTerminate on every element from the head.
void TerminateLazyTerminates();
// OnProcessDetach on every element from the head.
void DetachLazyTerminates();

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_LAZY_TERMINATE_H_
