#include "handles/cpos_dict.h"

#include <utility>

#include "handles/route.h"
#include "runtime/string_atom.h"

namespace {

using NPOSObjectImpl::g_dict_route;
using NPOSObjectImpl::OwnFailure;
using NPOSObjectImpl::POSDictProcs;
using NPOSObjectImpl::RowBit;
using QEV_T_MT::CQEVStringAtom;

QEVContainer NewDict() {
  return g_dict_route.New(
      [&](POSDictProcs procs) { return procs.NewPOSDict(); });
}

}  // namespace

CPOSDict::CPOSDict(const CPOSObject& object, bool quiet)
    : CPOSDict(CPOSObject(object), quiet) {}

CPOSDict::CPOSDict(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  Narrow(IsKindOf(*this), quiet, "downcast from CPOSObject to CPOSDict failed");
}

bool CPOSDict::IsKindOf(const CPOSObject& object) {
  return g_dict_route.IsKind(POSDictProcs::kIsPOSDict, object.Container());
}

CPOSDict::CPOSDict() : CPOSObject(NewDict()) {}

QEVContainer CPOSDict::Peek(QEVAtom key) const {
  return g_dict_route.Current().Get(Container(), key);
}

CPOSObject CPOSDict::Get(QEVAtom key, bool quiet) const {
  QEVContainer value = g_dict_route.Current().Get(Container(), key);
  if (value != nullptr) return CPOSObject(value);
  if (!quiet) throw QEV_T_MT::POSException("CPOSDict::Get failed");
  return CPOSObject();
}

CPOSObject CPOSDict::Get(const char* key, bool quiet) const {
  // The local atom keeps the key alive until the lookup has returned.
  const CQEVStringAtom atom(key);
  return Get(atom.Atom(), quiet);
}

CPOSNumber CPOSDict::GetNumber(QEVAtom key, bool quiet) const {
  // The result of Get is a temporary, so the moving constructor takes over its reference. When not
  // quiet, the message tells the cases apart: an absent key raises "CPOSDict::Get failed", a value
  // of another kind raises the downcast message.
  return CPOSNumber(Get(key, quiet), quiet);
}

CPOSString CPOSDict::GetString(QEVAtom key, bool quiet) const {
  return CPOSString(Get(key, quiet), quiet);
}

CPOSString CPOSDict::GetString(const char* key, bool quiet) const {
  return CPOSString(Get(key, quiet), quiet);
}

CPOSArray CPOSDict::GetArray(QEVAtom key, bool quiet) const {
  return CPOSArray(Get(key, quiet), quiet);
}

CPOSDict CPOSDict::GetDict(QEVAtom key, bool quiet) const {
  return CPOSDict(Get(key, quiet), quiet);
}

void CPOSDict::Put(const char* key, const CPOSObject& value) const {
  const CQEVStringAtom atom(key);
  Put(atom.Atom(), value);
}

void CPOSDict::Put(QEVAtom key, const CPOSObject& value) const {
  g_dict_route.Current().Put(Container(), key, value.Container());
}

void CPOSDict::Put(const char* key, CPOSObject&& value,
                   OwnFailure failure) const {
  CQEVStringAtom atom(key);
  PutMoving(std::move(atom), std::move(value), failure);
}

void CPOSDict::Put(QEVAtom key, CPOSObject&& value, OwnFailure failure) const {
  PutMoving(CQEVStringAtom::Share(key), std::move(value), failure);
}

void CPOSDict::PutMoving(CQEVStringAtom&& key, CPOSObject&& value,
                         OwnFailure failure) const {
  const POSDictProcs procs = g_dict_route.Current();
  if (g_dict_route.IsOwn(RowBit<POSDictProcs>(POSDictProcs::kPut))) {
    NPOSObjectImpl::PutMoved(Container(), std::move(key), std::move(value),
                             failure);
  } else {
    procs.Put(Container(), key.Atom(), value.Container());
  }
}
