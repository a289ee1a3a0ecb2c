// The direct views of the module's own objects that handles/route.h
// declares: each reads the object as the published procedure of its kind
// would answer, without the boundary (the caller knows the kind).
#include <cassert>
#include <utility>

#include "handles/route.h"
#include "pos/array_object.h"
#include "pos/dict_object.h"
#include "pos/scalar_objects.h"

namespace NPOSObjectImpl {
namespace {

// `object` as class T, which its kind names.
template <class T>
const T& As(const OwnObject& object) {
  assert(object.kind() == T::kKind);
  return static_cast<const T&>(static_cast<const BaseObject&>(object));
}

}  // namespace

const uint16_t* OwnUnicodeUnits(const OwnObject& string) {
  return As<UnicodeString>(string).units();
}

const char* OwnBinDataTypeName(const OwnObject& data) {
  return As<BinData>(data).typeName();
}

uint32_t OwnBinDataSize(const OwnObject& data) {
  return As<BinData>(data).size();
}

const OwnArraySlots& OwnArraySlotsOf(const OwnObject& array) {
  return As<Array>(array).storage();
}

const DictTree& OwnDictTree(const OwnObject& dict) {
  return As<Dict>(dict).tree();
}

void OwnDictPut(const OwnObject& dict, const char* key, CPOSObject&& value) {
  // The dictionary is the caller's to fill: the view is const only in name.
  const_cast<Dict&>(As<Dict>(dict))
      .Put(QEV_T_MT::CQEVStringAtom(key), std::move(value));
}

}  // namespace NPOSObjectImpl
