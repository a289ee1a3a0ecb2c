// The property objects' record in the module's feature table: the ten
// interfaces, registered and removed in this order.
#ifndef QEV_POS_FEATURE_H_
#define QEV_POS_FEATURE_H_

#include "pos/pos_interfaces.h"
#include "qev/pos.h"
#include "runtime/feature.h"

namespace NPOSObjectImpl {

// RegisterPropertyInterfaces calls the same ten functions in the same order but does not read this
// table, so a change to one does not reach the other.
inline constexpr QEV_T_MT::PublishedInterface kPublishedInterfaces[] = {
    {POS_OBJECT_INTERFACE, &RegisterObjectInterface},
    {POS_OBJECT_STATICS, &RegisterObjectStatics},
    {POS_NUMBER_INTERFACE, &RegisterNumberInterface},
    {POS_STRING_INTERFACE, &RegisterStringInterface},
    {POS_UNICODE_STRING_INTERFACE, &RegisterUnicodeStringInterface},
    {POS_BIN_DATA_INTERFACE, &RegisterBinDataInterface},
    {POS_RAW_POINTER_INTERFACE, &RegisterRawPointerInterface},
    {POS_ARRAY_INTERFACE, &RegisterArrayInterface},
    {POS_DICT_INTERFACE, &RegisterDictInterface},
    {POS_DICT_ITERATOR_INTERFACE, &RegisterDictIteratorInterface},
};

// Two rows cover the ten interfaces, because property objects of every kind share the first
// container name and are told apart by their kind().
inline constexpr QEV_T_MT::ContainerNames kContainers[] = {
    {"POSObjectImpl", POS_OBJECT_INTERFACE},
    {"POSDictIteratorImpl", POS_DICT_ITERATOR_INTERFACE},
};

// kAsRegistered removes the first row first, not last; as a constexpr the record needs no start-up
// code.
inline constexpr QEV_T_MT::Feature kFeature = QEV_T_MT::MakeFeature(
    kPublishedInterfaces, QEV_T_MT::UnregisterOrder::kAsRegistered,
    kContainers);

}  // namespace NPOSObjectImpl

#endif  // QEV_POS_FEATURE_H_
