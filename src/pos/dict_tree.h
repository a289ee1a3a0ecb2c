// DictTree: the ordered tree of a dictionary's entries. A binary search tree
// on the key texts (compared byte by byte as unsigned values) with parent
// links, kept roughly balanced as a red-black tree by top-down splitting on
// the way down: insertion and removal walk one path from the root and never
// walk back up. Removal does not rebalance.
//
// Invariants: keys are unique; every child's parent link names its parent;
// the root is black. The tree only links nodes: whoever inserts a node owns
// it again once it is removed or handed back by Clear.
#ifndef QEV_POS_DICT_TREE_H_
#define QEV_POS_DICT_TREE_H_

#include <cstdint>
#include <utility>

#include "pos/cpos_object.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {

// One entry, allocated from the process heap. The node holds one reference
// to its key atom and one to its value's container; the value is never
// empty. Deleting a node releases the value, then the key.
struct DictNode {
  DictNode(QEV_T_MT::CQEVStringAtom keyAtom, CPOSObject&& entryValue)
      : key(std::move(keyAtom)), value(std::move(entryValue)) {}

  const char* KeyText() const { return key.Text(); }

  DictNode* left = nullptr;
  DictNode* right = nullptr;
  DictNode* parent = nullptr;
  int32_t black = 0;  // 0 red, 1 black
  QEV_T_MT::CQEVStringAtom key;
  CPOSObject value;
};

// Orders key texts: negative, zero or positive like strcmp, with equal
// (interned) text pointers compared without reading them.
int CompareKeys(const char* a, const char* b);

class DictTree {
 public:
  DictTree() = default;
  DictTree(const DictTree&) = delete;
  DictTree& operator=(const DictTree&) = delete;

  DictNode* root() const { return root_; }

  // Where a new node goes: under `parent` (null: as the root), on its left
  // or right.
  struct Slot {
    DictNode* parent = nullptr;
    bool left = false;
  };

  // The node of `key`, or null. Does not restructure.
  DictNode* Find(const char* key) const;
  // Walks down to `key`, splitting on the way: answers its node, or null
  // and in `slot` where a node of that key goes.
  DictNode* FindSplitting(const char* key, Slot* slot);
  // Links `node` at `slot`, as FindSplitting answered it for `node`'s key
  // with the tree unchanged since.
  void Link(DictNode* node, const Slot& slot);
  // Unlinks and returns the node of `key`, or null when absent. The search
  // splits on the way down even when the key is absent.
  DictNode* Remove(const char* key);
  // Unlinks every node, children before parents, and hands each to
  // `release`: linear time, no recursion. The tree is empty afterwards.
  void Clear(void (*release)(DictNode* node));

  // The node with the smallest key, or null.
  DictNode* First() const;
  // The node with the next greater key than `node`'s, or null. Walks up by
  // comparing keys, so it keeps working while other entries come and go.
  static DictNode* Next(DictNode* node);

 private:
  // Splits a node with two red children; answers the node at which the walk
  // goes on (`node`, or the node moved into its grandparent's place).
  DictNode* Split(DictNode* node);
  // Mends two red nodes in a row at the red `node`; answers `node`, or the
  // node moved into its grandparent's place.
  DictNode* Repair(DictNode* node);
  // Moves `child` up over its parent.
  void RotateUp(DictNode* child);
  // Makes `replacement` (may be null) take `node`'s place under its parent.
  void Replace(DictNode* node, DictNode* replacement);

  DictNode* root_ = nullptr;
};

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_DICT_TREE_H_
