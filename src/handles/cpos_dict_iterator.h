// CPOSDictIterator: a handle on a dictionary iterator, which walks the keys
// in byte order. It holds one reference to the iterator's container and none
// to the dictionary: keep the CPOSDict alive while iterating, and do not
// remove the entry the iterator stands on.
#ifndef QEV_HANDLES_CPOS_DICT_ITERATOR_H_
#define QEV_HANDLES_CPOS_DICT_ITERATOR_H_

#include "handles/cpos_dict.h"

class CPOSDictIterator {
 public:
  // A new iterator standing on the first entry of `dict`.
  explicit CPOSDictIterator(const CPOSDict& dict);
  CPOSDictIterator(const CPOSDictIterator& other);
  CPOSDictIterator& operator=(const CPOSDictIterator& other);
  ~CPOSDictIterator();

  void Begin() const;
  void Next() const;
  bool IsDone() const;
  // The current key's text; ask only while IsDone() is false.
  const char* CurKey() const;

 private:
  QEVContainer container_ = nullptr;
};

#endif  // QEV_HANDLES_CPOS_DICT_ITERATOR_H_
