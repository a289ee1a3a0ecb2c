#include "validator/callback_registry.h"

namespace NPOSValidatorImpl {

// One filed name, allocated from the process heap.
struct CallbackRegistry::Node : QEV_T_MT::RedBlackLinks<Node> {
  Node(const QEV_T_MT::CQEVStringAtom& name, const CallbackEntry& value)
      : key(name), entry(value) {}

  const char* KeyText() const { return key.Text(); }

  QEV_T_MT::CQEVStringAtom key;
  CallbackEntry entry;
};

CallbackRegistry::~CallbackRegistry() {
  tree_.Clear([](Node* node) { delete node; });
}

void CallbackRegistry::Register(const QEV_T_MT::CQEVStringAtom& name,
                                const CallbackEntry& entry) {
  QEV_T_MT::RedBlackTree<Node>::Slot slot;
  Node* node = tree_.FindSplitting(name.Text(), &slot);
  if (node != nullptr) {
    node->key = name;
    node->entry = entry;
    return;
  }
  tree_.Link(new Node(name, entry), slot);
}

const CallbackEntry* CallbackRegistry::Find(const char* text) const {
  const Node* node = tree_.Find(text);
  return node == nullptr ? nullptr : &node->entry;
}

bool CallbackRegistry::IsEmpty() const { return tree_.First() == nullptr; }

}  // namespace NPOSValidatorImpl
