/*
 * Registers the ten interfaces in one chain of calls; the first false ends it, so later ones are
 * not tried and earlier ones stay registered.
 */
#include "pos/pos_interfaces.h"

namespace NPOSObjectImpl {

bool RegisterPropertyInterfaces() {
  return RegisterObjectInterface() && RegisterObjectStatics() &&
         RegisterNumberInterface() && RegisterStringInterface() &&
         RegisterUnicodeStringInterface() && RegisterBinDataInterface() &&
         RegisterRawPointerInterface() && RegisterArrayInterface() &&
         RegisterDictInterface() && RegisterDictIteratorInterface();
}

}  // namespace NPOSObjectImpl
