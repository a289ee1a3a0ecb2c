/*
 * Defines the shared routes and the row masks that decide between direct access and the published
 * procedures. Each mask names the rows that one sort of direct path skips. DirectChoice passes
 * such a mask to AllOwn, which asks the routes whether those rows still hold the module's own
 * procedures. One replaced row among them sends the whole operation through the handles.
 */
#include "handles/route.h"

namespace NPOSObjectImpl {

Route<POSObjectStaticsProcs> g_object_statics_route(POS_OBJECT_STATICS,
                                                    OwnObjectStaticsProcs);
Route<POSNumberProcs> g_number_route(POS_NUMBER_INTERFACE, OwnNumberProcs);
Route<POSStringProcs> g_string_route(POS_STRING_INTERFACE, OwnStringProcs);
Route<POSUnicodeStringProcs> g_unicode_string_route(
    POS_UNICODE_STRING_INTERFACE, OwnUnicodeStringProcs);
Route<POSBinDataProcs> g_bin_data_route(POS_BIN_DATA_INTERFACE,
                                        OwnBinDataProcs);
Route<POSRawPointerProcs> g_raw_pointer_route(POS_RAW_POINTER_INTERFACE,
                                              OwnRawPointerProcs);
Route<POSArrayProcs> g_array_route(POS_ARRAY_INTERFACE, OwnArrayProcs);
Route<POSDictProcs> g_dict_route(POS_DICT_INTERFACE, OwnDictProcs);
Route<POSDictIteratorProcs> g_dict_iterator_route(POS_DICT_ITERATOR_INTERFACE,
                                                  OwnDictIteratorProcs);

namespace {

using Number = POSNumberProcs;
using String = POSStringProcs;
using Unicode = POSUnicodeStringProcs;
using BinData = POSBinDataProcs;
using RawPointer = POSRawPointerProcs;
using Array = POSArrayProcs;
using Dict = POSDictProcs;
using Iterator = POSDictIteratorProcs;

// A row that a direct reader skips must have its bit here, or a host's replacement for it would be
// passed over. Rows 0 and 3, for example, give 1 | 8 = 9, and own rows of 1 then fail because 1 &
// 9 is not 9.
constexpr RouteRows ReadingRows() {
  RouteRows rows;
  rows.number =
      RowBit<Number>(Number::kIsPOSNumber) | RowBit<Number>(Number::kGet);
  rows.string =
      RowBit<String>(String::kIsPOSString) | RowBit<String>(String::kGet);
  rows.unicode_string = RowBit<Unicode>(Unicode::kIsPOSUnicodeString) |
                        RowBit<Unicode>(Unicode::kGet);
  rows.bin_data = RowBit<BinData>(BinData::kIsPOSBinData) |
                  RowBit<BinData>(BinData::kGetTypeName) |
                  RowBit<BinData>(BinData::kGetBinData) |
                  RowBit<BinData>(BinData::kGetSize);
  rows.raw_pointer = RowBit<RawPointer>(RawPointer::kIsPOSRawPointer);
  rows.array = RowBit<Array>(Array::kIsPOSArray) |
               RowBit<Array>(Array::kCount) | RowBit<Array>(Array::kGetAt);
  rows.dict = RowBit<Dict>(Dict::kIsPOSDict) | RowBit<Dict>(Dict::kGet);
  rows.dict_iterator =
      RowBit<Iterator>(Iterator::kNewPOSDictIterator) |
      RowBit<Iterator>(Iterator::kBegin) | RowBit<Iterator>(Iterator::kNext) |
      RowBit<Iterator>(Iterator::kIsDone) | RowBit<Iterator>(Iterator::kCurKey);
  return rows;
}

// Binary data and raw pointers keep empty masks, so replacing their procedures does not change
// this choice.
constexpr RouteRows BuildingRows() {
  RouteRows rows;
  rows.number = RowBit<Number>(Number::kNewPOSNumber);
  rows.string = RowBit<String>(String::kNewPOSString);
  rows.unicode_string = RowBit<Unicode>(Unicode::kNewPOSUnicodeString);
  rows.array =
      RowBit<Array>(Array::kNewPOSArray) | RowBit<Array>(Array::kAppend);
  rows.dict = RowBit<Dict>(Dict::kNewPOSDict) | RowBit<Dict>(Dict::kPut);
  return rows;
}

// Kept apart from the building rows so that a replaced creating procedure does not stop a
// dictionary from being filled directly.
constexpr RouteRows PutRows() {
  RouteRows rows;
  rows.dict = RowBit<Dict>(Dict::kPut);
  return rows;
}

template <class View>
bool RowsOwn(Route<View>& route, uint32_t rows) {
  // IsOwn(0) would also be true, but might first refresh a table that the operation does not use.
  return rows == 0 || route.IsOwn(rows);
}

}  // namespace

const RouteRows kReadingRows = ReadingRows();
const RouteRows kBuildingRows = BuildingRows();
const RouteRows kPutRows = PutRows();

// Stops at the first route with a replaced row, leaving later ones unrefreshed. For kPutRows only
// g_dict_route is asked, as the other eight masks are 0.
bool AllOwn(const RouteRows& rows) {
  return RowsOwn(g_object_statics_route, rows.object_statics) &&
         RowsOwn(g_number_route, rows.number) &&
         RowsOwn(g_string_route, rows.string) &&
         RowsOwn(g_unicode_string_route, rows.unicode_string) &&
         RowsOwn(g_bin_data_route, rows.bin_data) &&
         RowsOwn(g_raw_pointer_route, rows.raw_pointer) &&
         RowsOwn(g_array_route, rows.array) &&
         RowsOwn(g_dict_route, rows.dict) &&
         RowsOwn(g_dict_iterator_route, rows.dict_iterator);
}

}  // namespace NPOSObjectImpl
