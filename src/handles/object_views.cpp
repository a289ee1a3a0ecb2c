/*
 * Searches and walks a dictionary through its handle, making the current key's atom at most once
 * per entry and using it for the value lookup.
 */
#include "handles/object_views.h"

namespace NPOSObjectImpl {

QEVContainer HandleDictView::Find(const char* key) const {
  const QEV_T_MT::CQEVStringAtom atom(key);
  return dict_.Peek(atom.Atom());
}

HandleDictView::Walk::Walk(const HandleDictView& dict)
    : dict_(dict), iterator_(dict.dict_) {
  iterator_.Begin();
}

void HandleDictView::Walk::Next() {
  // Without this reset, Value() would look up the previous key.
  key_ = QEV_T_MT::CQEVStringAtom();
  iterator_.Next();
}

const QEV_T_MT::CQEVStringAtom& HandleDictView::Walk::KeyAtom() {
  if (key_.Atom() == nullptr) key_ = QEV_T_MT::CQEVStringAtom(Key());
  return key_;
}

QEVContainer HandleDictView::Walk::Value() {
  return dict_.dict_.Peek(KeyAtom().Atom());
}

}  // namespace NPOSObjectImpl
