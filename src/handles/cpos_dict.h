// CPOSDict: a handle on a dictionary object, a map from byte-string keys to
// property objects ordered by the bytes of the keys.
#ifndef QEV_HANDLES_CPOS_DICT_H_
#define QEV_HANDLES_CPOS_DICT_H_

#include "handles/cpos_array.h"
#include "handles/cpos_number.h"
#include "handles/cpos_object.h"
#include "handles/cpos_string.h"
#include "handles/route.h"
#include "runtime/string_atom.h"

class CPOSDict : public CPOSObject {
 public:
  // Narrows `object`: empty when it is not a dictionary and `quiet` is set,
  // else raises "downcast from CPOSObject to CPOSDict failed".
  explicit CPOSDict(const CPOSObject& object, bool quiet = false);
  // The same, taking over the reference of `object`, which is left empty.
  explicit CPOSDict(CPOSObject&& object, bool quiet = false);
  // Whether `object` holds a dictionary: the kind test of the narrowing
  // constructors, without taking a reference.
  static bool IsKindOf(const CPOSObject& object);
  // A new empty dictionary.
  CPOSDict();

  // The value under `key`. For an absent key: an empty handle if `quiet`,
  // else "CPOSDict::Get failed".
  CPOSObject Get(QEVAtom key, bool quiet = false) const;
  CPOSObject Get(const char* key, bool quiet = false) const;
  // The container Get answers, without a handle (and a reference) of its
  // own: null for an absent key. Valid while the dictionary holds it.
  QEVContainer Peek(QEVAtom key) const;

  // Get, then narrowing with the same `quiet`: empty when quiet and the key
  // is absent or holds another kind.
  CPOSNumber GetNumber(QEVAtom key, bool quiet = false) const;
  CPOSString GetString(QEVAtom key, bool quiet = false) const;
  CPOSString GetString(const char* key, bool quiet = false) const;
  CPOSArray GetArray(QEVAtom key, bool quiet = false) const;
  CPOSDict GetDict(QEVAtom key, bool quiet = false) const;

  // Makes `value` the entry of `key`; the dictionary takes its own reference.
  void Put(const char* key, const CPOSObject& value) const;
  void Put(QEVAtom key, const CPOSObject& value) const;
  // The same; while the route's Put is the module's own, its work is done
  // here: the dictionary keeps the reference of `value` (and a new entry
  // that of the key atom made for `key`), `value` is left empty, and a
  // failure is reported or raised as `failure` says. Otherwise the table's
  // Put is called and `value` is left as it was.
  void Put(const char* key, CPOSObject&& value,
           NPOSObjectImpl::OwnFailure failure =
               NPOSObjectImpl::OwnFailure::kReported) const;
  void Put(QEVAtom key, CPOSObject&& value,
           NPOSObjectImpl::OwnFailure failure =
               NPOSObjectImpl::OwnFailure::kReported) const;

 private:
  void PutMoving(QEV_T_MT::CQEVStringAtom&& key, CPOSObject&& value,
                 NPOSObjectImpl::OwnFailure failure) const;
};

#endif  // QEV_HANDLES_CPOS_DICT_H_
