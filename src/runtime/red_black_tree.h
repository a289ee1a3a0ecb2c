// RedBlackTree<Node>: an ordered tree of nodes keyed by zero-terminated byte
// strings (compared byte by byte as unsigned values). A binary search tree
// with parent links, kept roughly balanced as a red-black tree by top-down
// splitting on the way down: insertion and removal walk one path from the
// root and never walk back up. Removal does not rebalance.
//
// Node derives from RedBlackLinks<Node> and answers its key with
// `const char* KeyText() const`; the text must not change while the node is
// linked.
//
// Invariants: keys are unique; every child's parent link names its parent;
// the root is black. The tree only links nodes: whoever inserts a node owns
// it again once it is removed or handed back by Clear.
#ifndef QEV_RUNTIME_RED_BLACK_TREE_H_
#define QEV_RUNTIME_RED_BLACK_TREE_H_

#include <cstdint>
#include <cstring>

namespace QEV_T_MT {

// The links of a tree node, first in the node.
template <class Node>
struct RedBlackLinks {
  Node* left = nullptr;    // smaller keys
  Node* right = nullptr;   // greater keys
  Node* parent = nullptr;  // null for the root
  int32_t black = 0;       // 0 red, 1 black
};

// Orders key texts: negative, zero or positive like strcmp, with equal
// (interned) text pointers compared without reading them. Keys of a tree
// mostly differ in their first byte, which is compared here without a call.
inline int CompareKeys(const char* a, const char* b) {
  if (a == b) return 0;
  // strcmp compares the bytes as unsigned values.
  const unsigned char first_a = static_cast<unsigned char>(*a);
  const unsigned char first_b = static_cast<unsigned char>(*b);
  if (first_a != first_b) return first_a < first_b ? -1 : 1;
  if (first_a == 0) return 0;
  return std::strcmp(a + 1, b + 1);
}

template <class Node>
class RedBlackTree {
 public:
  RedBlackTree() = default;
  RedBlackTree(const RedBlackTree&) = delete;
  RedBlackTree& operator=(const RedBlackTree&) = delete;

  Node* root() const { return root_; }

  // Where a new node goes: under `parent` (null: as the root), on its left
  // or right.
  struct Slot {
    Node* parent = nullptr;
    bool left = false;
  };

  // The node of `key`, or null. Does not restructure.
  Node* Find(const char* key) const;
  // Walks down to `key`, splitting on the way: answers its node, or null
  // and in `slot` where a node of that key goes.
  Node* FindSplitting(const char* key, Slot* slot);
  // Links `node` at `slot`, as FindSplitting answered it for `node`'s key
  // with the tree unchanged since.
  void Link(Node* node, const Slot& slot);
  // Unlinks and returns the node of `key`, or null when absent. The search
  // splits on the way down even when the key is absent.
  Node* Remove(const char* key);
  // Unlinks every node, children before parents, and hands each to
  // `release`: linear time, no recursion. The tree is empty afterwards.
  void Clear(void (*release)(Node* node));

  // The node with the smallest key, or null.
  Node* First() const { return root_ == nullptr ? nullptr : Leftmost(root_); }
  // The node with the next greater key than `node`'s, or null. Walks up by
  // comparing keys, so it keeps working while other entries come and go.
  static Node* Next(Node* node);

 private:
  static bool IsRed(const Node* node) {
    return node != nullptr && !node->black;
  }
  static Node* Leftmost(Node* node) {
    while (node->left != nullptr) node = node->left;
    return node;
  }

  // Splits a node with two red children; answers the node at which the walk
  // goes on (`node`, or the node moved into its grandparent's place).
  Node* Split(Node* node);
  // Mends two red nodes in a row at the red `node`; answers `node`, or the
  // node moved into its grandparent's place.
  Node* Repair(Node* node);
  // Moves `child` up over its parent.
  void RotateUp(Node* child);
  // Makes `replacement` (may be null) take `node`'s place under its parent.
  void Replace(Node* node, Node* replacement);

  Node* root_ = nullptr;
};

template <class Node>
Node* RedBlackTree<Node>::Find(const char* key) const {
  Node* node = root_;
  while (node != nullptr) {
    const int order = CompareKeys(key, node->KeyText());
    if (order == 0) return node;
    node = order < 0 ? node->left : node->right;
  }
  return nullptr;
}

template <class Node>
Node* RedBlackTree<Node>::FindSplitting(const char* key, Slot* slot) {
  Node* node = root_;
  *slot = Slot();
  while (node != nullptr) {
    if (IsRed(node->left) && IsRed(node->right)) node = Split(node);
    const int order = CompareKeys(key, node->KeyText());
    if (order == 0) return node;
    slot->parent = node;
    slot->left = order < 0;
    node = slot->left ? node->left : node->right;
  }
  return nullptr;
}

template <class Node>
void RedBlackTree<Node>::Link(Node* node, const Slot& slot) {
  node->left = nullptr;
  node->right = nullptr;
  node->parent = slot.parent;
  node->black = 0;
  if (slot.parent == nullptr) {
    root_ = node;
  } else {
    (slot.left ? slot.parent->left : slot.parent->right) = node;
  }
  Repair(node);
  root_->black = 1;
}

template <class Node>
Node* RedBlackTree<Node>::Remove(const char* key) {
  Slot slot;
  Node* node = FindSplitting(key, &slot);
  if (node == nullptr) return nullptr;
  Node* replacement = node->left != nullptr ? node->left : node->right;
  if (node->left != nullptr && node->right != nullptr) {
    Node* successor = Leftmost(node->right);
    Replace(successor, successor->right);
    successor->left = node->left;
    successor->right = node->right;
    successor->left->parent = successor;
    if (successor->right != nullptr) successor->right->parent = successor;
    replacement = successor;
  }
  Replace(node, replacement);
  if (replacement != nullptr) replacement->black = node->black;
  node->left = nullptr;
  node->right = nullptr;
  node->parent = nullptr;
  return node;
}

template <class Node>
void RedBlackTree<Node>::Clear(void (*release)(Node* node)) {
  Node* node = root_;
  root_ = nullptr;
  while (node != nullptr) {
    if (node->left != nullptr) {
      node = node->left;
    } else if (node->right != nullptr) {
      node = node->right;
    } else {
      Node* parent = node->parent;
      if (parent != nullptr) {
        (parent->left == node ? parent->left : parent->right) = nullptr;
      }
      release(node);
      node = parent;
    }
  }
}

template <class Node>
Node* RedBlackTree<Node>::Next(Node* node) {
  if (node == nullptr) return nullptr;
  if (node->right != nullptr) return Leftmost(node->right);
  Node* ancestor = node->parent;
  while (ancestor != nullptr &&
         CompareKeys(ancestor->KeyText(), node->KeyText()) < 0) {
    ancestor = ancestor->parent;
  }
  return ancestor;
}

template <class Node>
Node* RedBlackTree<Node>::Split(Node* node) {
  node->black = 0;
  node->left->black = 1;
  node->right->black = 1;
  Node* next = Repair(node);
  root_->black = 1;
  return next;
}

template <class Node>
Node* RedBlackTree<Node>::Repair(Node* node) {
  Node* parent = node->parent;
  if (!IsRed(parent)) return node;
  // A red parent is never the root, so the grandparent exists.
  Node* grandparent = parent->parent;
  grandparent->black = 0;
  Node* top = parent;
  if ((parent->right == node) != (grandparent->right == parent)) {
    RotateUp(node);
    top = node;
  }
  RotateUp(top);
  top->black = 1;
  return top;
}

template <class Node>
void RedBlackTree<Node>::RotateUp(Node* child) {
  Node* parent = child->parent;
  if (parent->left == child) {
    parent->left = child->right;
    if (child->right != nullptr) child->right->parent = parent;
    child->right = parent;
  } else {
    parent->right = child->left;
    if (child->left != nullptr) child->left->parent = parent;
    child->left = parent;
  }
  Replace(parent, child);
  parent->parent = child;
}

template <class Node>
void RedBlackTree<Node>::Replace(Node* node, Node* replacement) {
  Node* parent = node->parent;
  if (replacement != nullptr) replacement->parent = parent;
  if (parent == nullptr) {
    root_ = replacement;
  } else if (parent->left == node) {
    parent->left = replacement;
  } else {
    parent->right = replacement;
  }
}

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_RED_BLACK_TREE_H_
