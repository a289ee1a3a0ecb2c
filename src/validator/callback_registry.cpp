#include "validator/callback_registry.h"

#include <cstring>

namespace NPOSValidatorImpl {

struct CallbackRegistry::Node {
  Node(const QEV_T_MT::CQEVStringAtom& name, const CallbackEntry& value)
      : key(name), entry(value) {}

  Node* left = nullptr;
  Node* right = nullptr;
  Node* parent = nullptr;
  int32_t black = 0;
  QEV_T_MT::CQEVStringAtom key;
  CallbackEntry entry;
};

namespace {

int CompareTexts(const char* a, const char* b) { return std::strcmp(a, b); }

}  // namespace

CallbackRegistry::~CallbackRegistry() {
  // Flattens the tree by right rotations so that no recursion is needed.
  Node* node = root_;
  while (node != nullptr) {
    if (node->left != nullptr) {
      Node* left = node->left;
      node->left = left->right;
      left->right = node;
      node = left;
    } else {
      Node* right = node->right;
      delete node;
      node = right;
    }
  }
}

bool CallbackRegistry::IsRed(const Node* node) {
  return node != nullptr && node->black == 0;
}

void CallbackRegistry::RotateUp(Node* child) {
  Node* parent = child->parent;
  Node* grandparent = parent->parent;
  if (child == parent->left) {
    parent->left = child->right;
    if (child->right != nullptr) child->right->parent = parent;
    child->right = parent;
  } else {
    parent->right = child->left;
    if (child->left != nullptr) child->left->parent = parent;
    child->left = parent;
  }
  parent->parent = child;
  child->parent = grandparent;
  if (grandparent == nullptr) {
    root_ = child;
  } else if (grandparent->left == parent) {
    grandparent->left = child;
  } else {
    grandparent->right = child;
  }
}

// `node` and its parent are both red. Rotates the grandparent down and
// answers the black node now standing in its place.
CallbackRegistry::Node* CallbackRegistry::RepairTwoReds(Node* node) {
  Node* parent = node->parent;
  Node* grandparent = parent->parent;
  grandparent->black = 0;
  Node* top = parent;
  if ((node == parent->left) != (parent == grandparent->left)) {
    RotateUp(node);
    top = node;
  }
  RotateUp(top);
  top->black = 1;
  return top;
}

// Splits a node with two red children on the way down (or a new leaf) and
// repairs two reds in a row. The root stays black. Answers the node from
// which a walk down goes on: the node itself, or the node that a repair put
// in its grandparent's place.
CallbackRegistry::Node* CallbackRegistry::SplitAtNode(Node* node) {
  if (node->left != nullptr) node->left->black = 1;
  if (node->right != nullptr) node->right->black = 1;
  node->black = node == root_ ? 1 : 0;
  return IsRed(node->parent) ? RepairTwoReds(node) : node;
}

void CallbackRegistry::Register(const QEV_T_MT::CQEVStringAtom& name,
                                const CallbackEntry& entry) {
  Node* node = root_;
  Node* parent = nullptr;
  int order = 0;
  while (node != nullptr) {
    if (IsRed(node->left) && IsRed(node->right)) node = SplitAtNode(node);
    order = CompareTexts(name.Text(), node->key.Text());
    if (order == 0) {
      node->key = name;
      node->entry = entry;
      return;
    }
    parent = node;
    node = order < 0 ? node->left : node->right;
  }
  Node* leaf = new Node(name, entry);
  leaf->parent = parent;
  if (parent == nullptr) {
    root_ = leaf;
  } else if (order < 0) {
    parent->left = leaf;
  } else {
    parent->right = leaf;
  }
  SplitAtNode(leaf);
  root_->black = 1;
}

const CallbackEntry* CallbackRegistry::Find(const char* text) const {
  const Node* node = root_;
  while (node != nullptr) {
    int order = CompareTexts(text, node->key.Text());
    if (order == 0) return &node->entry;
    node = order < 0 ? node->left : node->right;
  }
  return nullptr;
}

}  // namespace NPOSValidatorImpl
