// An intrusive doubly linked list: elements link themselves into an owner
// list and unlink themselves when destroyed.
#ifndef QEV_RUNTIME_DOUBLE_LINKED_LIST_H_
#define QEV_RUNTIME_DOUBLE_LINKED_LIST_H_

#include <cstdint>

// The head of a list of T elements: the first element and the count.
// Constant-initialised, so a static head exists before any element.
template <class T>
struct QEVDLLHead {
  T* first = nullptr;
  uint32_t count = 0;
};

// An empty base for elements that need no other base.
class QEVDLLEParent {};

// An element of a QEVDLLHead<T>; T derives from this class and P is the base
// of this class. Linking and unlinking are not locked: the owner of the list
// serialises them.
template <class T, class P>
class double_linked_list_element : public P {
 public:
  double_linked_list_element(const double_linked_list_element&) = delete;
  double_linked_list_element& operator=(const double_linked_list_element&) =
      delete;

  virtual ~double_linked_list_element() { Unlink(); }

  T* Next() const { return next_; }

 protected:
  double_linked_list_element() = default;

  // Links self, this element seen as its T, at the head of owner.
  void LinkAtHead(QEVDLLHead<T>* owner, T* self) {
    Unlink();
    next_ = owner->first;
    prev_ = nullptr;
    if (next_ != nullptr) AsElement(next_)->prev_ = self;
    owner->first = self;
    ++owner->count;
    owner_ = owner;
  }

  // Removes the element from its list; does nothing when it is in none.
  void Unlink() {
    if (owner_ == nullptr) return;
    if (prev_ != nullptr) {
      AsElement(prev_)->next_ = next_;
    } else {
      owner_->first = next_;
    }
    if (next_ != nullptr) AsElement(next_)->prev_ = prev_;
    --owner_->count;
    next_ = prev_ = nullptr;
    owner_ = nullptr;
  }

 private:
  static double_linked_list_element* AsElement(T* element) { return element; }

  T* next_ = nullptr;
  T* prev_ = nullptr;
  QEVDLLHead<T>* owner_ = nullptr;
};

#endif  // QEV_RUNTIME_DOUBLE_LINKED_LIST_H_
