/*
 * Implements a dictionary's lifetime, comparison and entry access on top of its tree, whose nodes
 * each hold a key atom and a reference to a value. Cloning and comparing walk that tree in key
 * order and hand each value to CPOSObject, so nested containers are handled through their handles.
 * The other side of a comparison is read through a dictionary handle, not through its tree.
 */
#include "pos/dict_object.h"

#include <memory>
#include <utility>

#include "handles/cpos_dict.h"
#include "handles/cpos_dict_iterator.h"
#include "handles/nesting_guard.h"
#include "pos/deferred_destruction.h"
#include "pos/dict_iterator.h"
#include "pos/scalar_objects.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace NPOSObjectImpl {
namespace {

void DeleteNode(DictNode* node) { delete node; }

}  // namespace

const char* KeyText(const QEV_T_MT::CQEVStringAtom& key) {
  if (key.Text() == nullptr) throw QEV_T_MT::POSException(kNullArgument);
  return key.Text();
}

const char* KeyText(QEVAtom key) {
  const char* text =
      key != nullptr ? QEV_T_MT::HostString().GetCString(key) : nullptr;
  if (text == nullptr) throw QEV_T_MT::POSException(kNullArgument);
  return text;
}

Dict::~Dict() { tree_.Clear(DeleteNode); }

BaseObject* Dict::Clone() {
  NestingGuard level;
  // If cloning a value raises midway, this owner destroys the partly filled copy.
  std::unique_ptr<Dict, DeferredDelete> clone(new Dict);
  for (ConstDictIterator entry(tree_); !entry.IsDone(); entry.Next()) {
    DictNode* node = entry.Current();
    clone->Put(node->key, CPOSObject::CloneOf(node->value.Container()));
  }
  return clone.release();
}

bool Dict::IsEqual(const CPOSObject& other) const {
  NestingGuard level;
  const CPOSDict dict(other, kQuiet);
  if (dict.IsEmpty()) return false;
  for (ConstDictIterator entry(tree_); !entry.IsDone(); entry.Next()) {
    const DictNode* node = entry.Current();
    // Held by their dictionary: the comparison takes its own reference.
    const QEVContainer theirs = dict.Peek(node->key.Atom());
    if (theirs == nullptr) return false;
    if (!CPOSObject::IsEqual(node->value.Container(), theirs)) return false;
  }
  // The loop above misses keys that only the other side has: {a} against {a, b} passes it and
  // fails here on b.
  for (CPOSDictIterator key(dict); !key.IsDone(); key.Next()) {
    if (tree_.Find(key.CurKey()) == nullptr) return false;
  }
  return true;
}

CPOSObject Dict::Get(const char* key, bool quiet) const {
  const DictNode* node = tree_.Find(key);
  if (node != nullptr) return node->value.Handle();
  if (!quiet) throw QEV_T_MT::POSException("Dict::Get lookup failed");
  return CPOSObject();
}

void Dict::Put(QEV_T_MT::CQEVStringAtom key, CPOSObject&& value) {
  DictTree::Slot slot;
  // A null key raises here, before the tree is searched; the slot filled for an absent key tells
  // Link where the new node goes.
  DictNode* node = tree_.FindSplitting(KeyText(key), &slot);
  if (node != nullptr) {
    node->value = ElementRef(std::move(value));
    return;
  }
  tree_.Link(new DictNode(std::move(key), std::move(value)), slot);
}

// For an absent key the tree yields null, which delete ignores.
void Dict::Remove(const char* key) { delete tree_.Remove(key); }

}  // namespace NPOSObjectImpl
