/*
 * Keeps dictionary entries sorted by key in a red-black tree that is balanced on the way down. An
 * insertion takes two calls: FindSplitting answers the existing node or fills a Slot, and Link
 * hangs the new red node there. Both mend red pairs through Repair, which changes the shape only
 * by RotateUp and Replace.
 */
#include "pos/dict_tree.h"

#include <cstring>

namespace NPOSObjectImpl {
namespace {

bool IsRed(const DictNode* node) { return node != nullptr && !node->black; }

DictNode* Leftmost(DictNode* node) {
  while (node->left != nullptr) node = node->left;
  return node;
}

}  // namespace

int CompareKeys(const char* a, const char* b) {
  if (a == b) return 0;
  // strcmp compares the bytes as unsigned values.
  return std::strcmp(a, b);
}

DictNode* DictTree::Find(const char* key) const {
  DictNode* node = root_;
  while (node != nullptr) {
    const int order = CompareKeys(key, node->KeyText());
    if (order == 0) return node;
    node = order < 0 ? node->left : node->right;
  }
  return nullptr;
}

void DictTree::Link(DictNode* node, const Slot& slot) {
  node->left = nullptr;
  node->right = nullptr;
  node->parent = slot.parent;
  node->black = 0;
  if (slot.parent == nullptr) {
    root_ = node;
  } else {
    (slot.left ? slot.parent->left : slot.parent->right) = node;
  }
  // Adding a, b and c in turn puts red c under red b: Repair reddens a, lifts b over it and
  // blackens b, so b ends on top of red a and c.
  Repair(node);
  root_->black = 1;
}

DictNode* DictTree::Remove(const char* key) {
  Slot slot;
  DictNode* node = FindSplitting(key, &slot);
  if (node == nullptr) return nullptr;
  DictNode* replacement = node->left != nullptr ? node->left : node->right;
  if (node->left != nullptr && node->right != nullptr) {
    DictNode* successor = Leftmost(node->right);
    // When the successor is the node's own right child, this sets node->right to the successor's
    // right child, so the copy below cannot link the successor to itself.
    Replace(successor, successor->right);
    successor->left = node->left;
    successor->right = node->right;
    successor->left->parent = successor;
    if (successor->right != nullptr) successor->right->parent = successor;
    replacement = successor;
  }
  Replace(node, replacement);
  // Taking over the colour keeps the root black when the root is the node removed.
  if (replacement != nullptr) replacement->black = node->black;
  node->left = nullptr;
  node->right = nullptr;
  node->parent = nullptr;
  return node;
}

void DictTree::Clear(void (*release)(DictNode* node)) {
  DictNode* node = root_;
  // The root is dropped first, so the tree already reads as empty while release runs.
  root_ = nullptr;
  while (node != nullptr) {
    if (node->left != nullptr) {
      node = node->left;
    } else if (node->right != nullptr) {
      node = node->right;
    } else {
      // Read before release, which may free the node; cutting the parent's link keeps the climb
      // from entering this child again.
      DictNode* parent = node->parent;
      if (parent != nullptr) {
        (parent->left == node ? parent->left : parent->right) = nullptr;
      }
      release(node);
      node = parent;
    }
  }
}

DictNode* DictTree::First() const {
  return root_ == nullptr ? nullptr : Leftmost(root_);
}

DictNode* DictTree::Next(DictNode* node) {
  if (node == nullptr) return nullptr;
  if (node->right != nullptr) return Leftmost(node->right);
  DictNode* ancestor = node->parent;
  // With c as m's left child and f as c's right child, the walk from f passes c, which is smaller,
  // and stops at m.
  while (ancestor != nullptr &&
         CompareKeys(ancestor->KeyText(), node->KeyText()) < 0) {
    ancestor = ancestor->parent;
  }
  return ancestor;
}

DictNode* DictTree::FindSplitting(const char* key, Slot* slot) {
  DictNode* node = root_;
  *slot = Slot();
  while (node != nullptr) {
    // Split may answer a node higher up, so the key is compared afresh from there.
    if (IsRed(node->left) && IsRed(node->right)) node = Split(node);
    const int order = CompareKeys(key, node->KeyText());
    if (order == 0) return node;
    slot->parent = node;
    slot->left = order < 0;
    node = slot->left ? node->left : node->right;
  }
  return nullptr;
}

DictNode* DictTree::Split(DictNode* node) {
  node->black = 0;
  node->left->black = 1;
  node->right->black = 1;
  DictNode* next = Repair(node);
  root_->black = 1;
  return next;
}

DictNode* DictTree::Repair(DictNode* node) {
  DictNode* parent = node->parent;
  if (!IsRed(parent)) return node;
  // A red parent is never the root, so the grandparent exists.
  DictNode* grandparent = parent->parent;
  grandparent->black = 0;
  DictNode* top = parent;
  // True when node and parent hang on opposite sides; node then takes two rotations to rise above
  // both.
  if ((parent->right == node) != (grandparent->right == parent)) {
    RotateUp(node);
    top = node;
  }
  RotateUp(top);
  top->black = 1;
  return top;
}

void DictTree::RotateUp(DictNode* child) {
  DictNode* parent = child->parent;
  if (parent->left == child) {
    parent->left = child->right;
    if (child->right != nullptr) child->right->parent = parent;
    child->right = parent;
  } else {
    parent->right = child->left;
    if (child->left != nullptr) child->left->parent = parent;
    child->left = parent;
  }
  // Replace finds the place above through parent->parent, so that link may change only afterwards.
  Replace(parent, child);
  parent->parent = child;
}

void DictTree::Replace(DictNode* node, DictNode* replacement) {
  DictNode* parent = node->parent;
  if (replacement != nullptr) replacement->parent = parent;
  if (parent == nullptr) {
    root_ = replacement;
  } else if (parent->left == node) {
    parent->left = replacement;
  } else {
    parent->right = replacement;
  }
}

}  // namespace NPOSObjectImpl
