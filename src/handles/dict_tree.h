// DictTree: the ordered tree of a dictionary's entries, one DictNode per
// key (see runtime/red_black_tree.h for the tree's walks and invariants).
#ifndef QEV_HANDLES_DICT_TREE_H_
#define QEV_HANDLES_DICT_TREE_H_

#include <utility>

#include "handles/cpos_object.h"
#include "handles/element_ref.h"
#include "runtime/red_black_tree.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {

using QEV_T_MT::RedBlackLinks;
using QEV_T_MT::RedBlackTree;

// One entry, allocated from the process heap. The node holds one reference
// to its key atom and one to its value's container; the value is never
// empty. Deleting a node releases the value, then the key.
struct DictNode : RedBlackLinks<DictNode> {
  DictNode(QEV_T_MT::CQEVStringAtom keyAtom, CPOSObject&& entryValue)
      : key(std::move(keyAtom)), value(std::move(entryValue)) {}

  const char* KeyText() const { return key.Text(); }

  QEV_T_MT::CQEVStringAtom key;
  ElementRef value;
};

using DictTree = RedBlackTree<DictNode>;

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_DICT_TREE_H_
