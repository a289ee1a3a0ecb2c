// Registration of the ten published property interfaces with the broker
// (pos/feature.h lists them in order). Each function registers the rows of
// one interface in table order and answers false at the first refusal (rows
// already registered stay).
#ifndef QEV_POS_POS_INTERFACES_H_
#define QEV_POS_POS_INTERFACES_H_

namespace NPOSObjectImpl {

bool RegisterObjectInterface();
bool RegisterObjectStatics();
bool RegisterNumberInterface();
bool RegisterStringInterface();
bool RegisterUnicodeStringInterface();
bool RegisterBinDataInterface();
bool RegisterRawPointerInterface();
bool RegisterArrayInterface();
bool RegisterDictInterface();
bool RegisterDictIteratorInterface();

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_POS_INTERFACES_H_
