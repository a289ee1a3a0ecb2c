// Dict: a map from byte-string keys to property objects, ordered by the
// bytes of the keys, held in a DictTree. Values are never empty.
#ifndef QEV_POS_DICT_OBJECT_H_
#define QEV_POS_DICT_OBJECT_H_

#include "handles/cpos_object.h"
#include "pos/base_object.h"
#include "handles/dict_tree.h"
#include "qev/types.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {

class Dict final : public DeferredObject {
 public:
  static constexpr ObjectKind kKind = ObjectKind::kDict;
  static constexpr const char* kNotThisKind = "instance was not an POSDict";

  Dict() : DeferredObject(kKind) {}
  ~Dict();

  // A new dictionary with the same keys and clones of the values. Raises
  // "CPOSObject::Clone failed" when a value cannot be cloned.
  BaseObject* Clone();
  // The same keys with pairwise equal values.
  bool IsEqual(const CPOSObject& other) const;

  const DictTree& tree() const { return tree_; }

  // The value under `key`. For an absent key: empty if `quiet`, else raises
  // "Dict::Get lookup failed".
  CPOSObject Get(const char* key, bool quiet) const;
  // The container of the value under `key`, which the dictionary keeps
  // holding; null for an absent key.
  QEVContainer Find(const char* key) const {
    const DictNode* node = tree_.Find(key);
    return node != nullptr ? node->value.Container() : nullptr;
  }
  // Makes `value` (not empty) the entry of `key` in one walk down the
  // tree: replaces the value of a present key in place (the entry stays
  // the same node), else links a new entry.
  void Put(QEV_T_MT::CQEVStringAtom key, CPOSObject&& value);
  // Removes the entry of `key`; nothing when absent.
  void Remove(const char* key);
  // The object reached by the path in `path`'s text (see deep_get.cpp) from
  // this dictionary, which `self` holds. When the path leads nowhere: empty
  // if `quiet`, else raises "Dict::DeepGet lookup failed".
  CPOSObject DeepGet(QEVContainer self, QEVAtom path, bool quiet) const;

 private:
  DictTree tree_;
};

// The text of a key atom that a client passed; raises kNullArgument for a
// null atom.
const char* KeyText(const QEV_T_MT::CQEVStringAtom& key);
const char* KeyText(QEVAtom key);

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_DICT_OBJECT_H_
