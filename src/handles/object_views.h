// Arrays and dictionaries as the module's readers walk them, in two views
// with one interface: the module's own object read directly (Own*View,
// while the caller's DirectChoice, route.h, says direct), or any object
// through its handle (Handle*View), calling the route's Count, GetAt, Get
// and iterator procedures as an outside client would. The two answer
// alike, so the writer and the validator write each walk once, as a
// template over the view, and a recursive walk over own objects keeps a
// frame of a pointer or two.
#ifndef QEV_HANDLES_OBJECT_VIEWS_H_
#define QEV_HANDLES_OBJECT_VIEWS_H_

#include <cstdint>
#include <optional>
#include <utility>

#include "handles/cpos_array.h"
#include "handles/cpos_dict.h"
#include "handles/cpos_dict_iterator.h"
#include "handles/dict_tree.h"
#include "handles/route.h"
#include "runtime/string_atom.h"

namespace NPOSObjectImpl {

// `container` (not null) read directly: its own object when `direct` and the
// container holds one of this module's objects, else null.
inline const OwnObject* DirectObjectOf(QEVContainer container, bool direct) {
  return direct ? OwnObjectOf(container) : nullptr;
}

// An array of this module (of kind kArray), read directly.
// Its slots are read in place each time, so that the view sees changes
// (an element removed while it is in use reads as out of range).
class OwnArrayView {
 public:
  explicit OwnArrayView(const OwnObject& array)
      : slots_(OwnArraySlotsOf(array)) {}
  uint32_t Count() const { return slots_.count; }
  // The element at `index`, held by the array (no reference of its own);
  // null for an index out of range or an empty slot.
  QEVContainer ElementAt(uint32_t index) const {
    return index < slots_.count ? slots_.slots[index].Container() : nullptr;
  }

 private:
  const OwnArraySlots& slots_;
};

// Any array, through its handle.
class HandleArrayView {
 public:
  explicit HandleArrayView(CPOSArray array) : array_(std::move(array)) {}
  uint32_t Count() const { return array_.Count(); }
  QEVContainer ElementAt(uint32_t index) const { return array_.PeekAt(index); }

 private:
  CPOSArray array_;
};

// A dictionary of this module (of kind kDict), read directly: its tree.
class OwnDictView {
 public:
  explicit OwnDictView(const OwnObject& dict) : tree_(OwnDictTree(dict)) {}
  // The value under `key`, held by the dictionary; null when absent.
  QEVContainer Find(const char* key) const {
    const DictNode* node = tree_.Find(key);
    return node != nullptr ? node->value.Container() : nullptr;
  }

  // The entries in key order. Do not remove the current one.
  class Walk {
   public:
    explicit Walk(const OwnDictView& dict) : node_(dict.tree_.First()) {}
    bool IsDone() const { return node_ == nullptr; }
    void Next() { node_ = DictTree::Next(node_); }
    // The current key's text and atom, and its value, held by the
    // dictionary; ask only while not done.
    const char* Key() const { return node_->KeyText(); }
    const QEV_T_MT::CQEVStringAtom& KeyAtom() const { return node_->key; }
    QEVContainer Value() const { return node_->value.Container(); }

   private:
    DictNode* node_;
  };

 private:
  const DictTree& tree_;
};

// Any dictionary, through its handle.
class HandleDictView {
 public:
  explicit HandleDictView(CPOSDict dict) : dict_(std::move(dict)) {}
  QEVContainer Find(const char* key) const;

  // The entries in key order, through one iterator.
  class Walk {
   public:
    explicit Walk(const HandleDictView& dict);
    bool IsDone() const { return iterator_.IsDone(); }
    void Next();
    const char* Key() const { return iterator_.CurKey(); }
    // Made on demand from the key's text.
    const QEV_T_MT::CQEVStringAtom& KeyAtom();
    // Looked up by the key through the route's Get; null when it is gone.
    QEVContainer Value();

   private:
    const HandleDictView& dict_;
    CPOSDictIterator iterator_;
    QEV_T_MT::CQEVStringAtom key_;
  };

 private:
  CPOSDict dict_;
};

// A dictionary that a reader fills with values it adopted itself: through
// the route's Put, or, while that is the module's own and the dictionary is
// the module's, directly, so that a failure raises. The choice is made
// again for every entry (one load, handles/route.h), since host code (a
// stream's Read) may run between two.
class DictFiller {
 public:
  explicit DictFiller(const CPOSDict& dict)
      : dict_(dict), own_(OwnObjectOf(dict.Container())) {}
  void Put(const char* key, CPOSObject&& value) {
    if (own_ != nullptr && put_.Direct()) {
      OwnDictPut(*own_, key, std::move(value));
    } else {
      dict_.Put(key, std::move(value), OwnFailure::kRaised);
    }
  }

 private:
  const CPOSDict& dict_;
  const OwnObject* own_;
  DirectChoice put_{kPutRows};
};

}  // namespace NPOSObjectImpl

#endif  // QEV_HANDLES_OBJECT_VIEWS_H_
