// DictIterator: a position in one dictionary's tree, walking the keys in
// ascending byte order. It holds no reference to the dictionary or its
// entries: it is valid while the dictionary lives and while the entry it
// stands on is not removed. Entries put or removed elsewhere do not disturb
// it: it goes on from its current key.
//
// Iterators for clients live in containers; ConstDictIterator is the same
// walk for the library's own loops and never goes into a container.
#ifndef QEV_POS_DICT_ITERATOR_H_
#define QEV_POS_DICT_ITERATOR_H_

#include "handles/dict_tree.h"
#include "qev/types.h"
#include "runtime/client_base.h"

namespace NPOSObjectImpl {

class DictIterator : public QEV_T_MT::CQEVClientBase {
 public:
  // Stands on the first entry of `tree`, or is done when it is empty.
  explicit DictIterator(const DictTree& tree)
      : tree_(tree), current_(tree.First()) {}
  virtual ~DictIterator() = default;

  DictIterator(const DictIterator&) = delete;
  DictIterator& operator=(const DictIterator&) = delete;

  void Begin() { current_ = tree_.First(); }
  // Moves to the next greater key; a done iterator stays done.
  void Next() { current_ = DictTree::Next(current_); }
  bool IsDone() const { return current_ == nullptr; }
  // The current entry, or null when done.
  DictNode* Current() const { return current_; }
  // The current key's text, or null when done.
  const char* CurKey() const {
    return current_ == nullptr ? nullptr : current_->KeyText();
  }

 private:
  const DictTree& tree_;
  DictNode* current_;
};

class ConstDictIterator final : public DictIterator {
 public:
  using DictIterator::DictIterator;
  ~ConstDictIterator() override = default;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_DICT_ITERATOR_H_
