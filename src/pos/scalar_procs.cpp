// The procedures of the five scalar interfaces: number, byte string, Unicode
// string, binary data and raw pointer. Each creating procedure answers a new
// container without reference; each reading procedure checks the kind.
#include <iterator>

#include "handles/route.h"
#include "pos/object_container.h"
#include "pos/pos_interfaces.h"
#include "pos/scalar_objects.h"
#include "qev/pos.h"
#include "runtime/boundary.h"
#include "runtime/proc_table.h"

namespace NPOSObjectImpl {
namespace {

using QEV_T_MT::ReportingBoundary;

// The kind test shared by the five interfaces: 0 for a null container,
// without a report.
template <class T>
int32_t IsKindProc(QEVContainer object) {
  // A null container answers 0 in silence, but a container that holds no property object makes
  // IsKind raise, so that 0 comes with a report.
  return ReportingBoundary<int32_t>(0,
                                    [&] { return IsKind<T>(object) ? 1 : 0; });
}

namespace number {

QEVContainer QEV_CALL NewPOSNumber(double value) {
  // NewObjectContainer owns the object from the call on and deletes it on failure, so nothing has
  // to be cleaned up here.
  return ReportingBoundary<QEVContainer>(
      nullptr, [&] { return NewObjectContainer(new Number(value)); });
}

int32_t QEV_CALL IsPOSNumber(QEVContainer object) {
  return IsKindProc<Number>(object);
}

double QEV_CALL Get(QEVContainer object) {
  // A stored zero gives 0.0 as well, so the answer alone does not tell a failure from a value.
  return ReportingBoundary<double>(
      0.0, [&] { return GetTypedInstance<Number>(object)->value(); });
}

// Each interface has its own namespace because names such as Get and kEntries recur; the rows must
// pick up the procedures of this one.
const QEV_T_MT::QEVProcEntry kEntries[] = {
    POS_NUMBER_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace number

namespace string {

QEVContainer QEV_CALL NewPOSString(const char* text) {
  // A null text raises kNullArgument in String's constructor, before there is a container, and the
  // caller gets null.
  return ReportingBoundary<QEVContainer>(
      nullptr, [&] { return NewObjectContainer(new String(text)); });
}

int32_t QEV_CALL IsPOSString(QEVContainer object) {
  return IsKindProc<String>(object);
}

const char* QEV_CALL Get(QEVContainer object) {
  // A failure answers an empty text, not null as the Unicode reader below does, so callers can
  // read the result without a null test.
  return ReportingBoundary<const char*>(
      "", [&] { return GetTypedInstance<String>(object)->text(); });
}

const QEV_T_MT::QEVProcEntry kEntries[] = {
    POS_STRING_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace string

namespace unicode_string {

QEVContainer QEV_CALL NewPOSUnicodeString(const uint16_t* units) {
  return ReportingBoundary<QEVContainer>(
      nullptr, [&] { return NewObjectContainer(UnicodeString::Make(units)); });
}

int32_t QEV_CALL IsPOSUnicodeString(QEVContainer object) {
  return IsKindProc<UnicodeString>(object);
}

const uint16_t* QEV_CALL Get(QEVContainer object) {
  // The units are the object's own block, not a copy: its destructor frees them, so the pointer
  // must not outlive the object.
  return ReportingBoundary<const uint16_t*>(nullptr, [&] {
    return GetTypedInstance<UnicodeString>(object)->units();
  });
}

const QEV_T_MT::QEVProcEntry kEntries[] = {
    POS_UNICODE_STRING_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace unicode_string

namespace bin_data {

QEVContainer QEV_CALL NewPOSBinData(const char* typeName, const void* bytes,
                                    uint32_t size) {
  // Null `bytes` pass only with size 0: (name, null, 0) makes an empty object, while (name, null,
  // 4) raises kNullArgument and answers null. A null type name is refused at any size.
  return ReportingBoundary<QEVContainer>(nullptr, [&] {
    return NewObjectContainer(new BinData(typeName, bytes, size));
  });
}

int32_t QEV_CALL IsPOSBinData(QEVContainer object) {
  return IsKindProc<BinData>(object);
}

const char* QEV_CALL GetTypeName(QEVContainer object) {
  return ReportingBoundary<const char*>(
      nullptr, [&] { return GetTypedInstance<BinData>(object)->typeName(); });
}

const void* QEV_CALL GetBinData(QEVContainer object) {
  // Points into the object's shared buffer, which is released with the object. GetSize gives the
  // number of bytes that may be read.
  return ReportingBoundary<const void*>(
      nullptr, [&] { return GetTypedInstance<BinData>(object)->data(); });
}

uint32_t QEV_CALL GetSize(QEVContainer object) {
  // Empty data also has size 0; IsPOSBinData tells it from an object of another kind.
  return ReportingBoundary<uint32_t>(
      0, [&] { return GetTypedInstance<BinData>(object)->size(); });
}

const QEV_T_MT::QEVProcEntry kEntries[] = {
    POS_BIN_DATA_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace bin_data

namespace raw_pointer {

QEVContainer QEV_CALL NewPOSRawPointer(void* pointer, QEVReleaseProc release) {
  return ReportingBoundary<QEVContainer>(nullptr, [&] {
    auto* object = new RawPointer(pointer, release);
    const QEVContainer container = NewObjectContainer(object);
    // Must follow the wrapping. If NewObjectContainer fails, it deletes the object and raises,
    // this line is not reached, and the destructor leaves the pointer alone. Armed earlier, the
    // object would release a pointer that the caller, who got null, still owns.
    object->ArmRelease();
    return container;
  });
}

int32_t QEV_CALL IsPOSRawPointer(QEVContainer object) {
  return IsKindProc<RawPointer>(object);
}

void* QEV_CALL GetRawPointer(QEVContainer object) {
  // Null is also a valid stored pointer, since the creating procedure does not check it.
  return ReportingBoundary<void*>(
      nullptr, [&] { return GetTypedInstance<RawPointer>(object)->pointer(); });
}

QEVReleaseProc QEV_CALL GetReleaseProc(QEVContainer object) {
  // Reading the procedure does not disarm it: the object still calls it on destruction, so a
  // caller must not release the pointer too.
  return ReportingBoundary<QEVReleaseProc>(
      nullptr, [&] { return GetTypedInstance<RawPointer>(object)->release(); });
}

const QEV_T_MT::QEVProcEntry kEntries[] = {
    POS_RAW_POINTER_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace raw_pointer

}  // namespace

// Answers the same rows that are registered below, but without their count: a reader has to know
// the order of POS_NUMBER_METHODS.
const QEV_T_MT::QEVProcEntry* OwnNumberProcs() { return number::kEntries; }

bool RegisterNumberInterface() {
  return QEV_T_MT::QEVRegisterProcs(
      number::kEntries, std::size(number::kEntries), POS_NUMBER_INTERFACE);
}

const QEV_T_MT::QEVProcEntry* OwnStringProcs() { return string::kEntries; }

bool RegisterStringInterface() {
  return QEV_T_MT::QEVRegisterProcs(
      string::kEntries, std::size(string::kEntries), POS_STRING_INTERFACE);
}

const QEV_T_MT::QEVProcEntry* OwnUnicodeStringProcs() {
  return unicode_string::kEntries;
}

bool RegisterUnicodeStringInterface() {
  return QEV_T_MT::QEVRegisterProcs(unicode_string::kEntries,
                                    std::size(unicode_string::kEntries),
                                    POS_UNICODE_STRING_INTERFACE);
}

const QEV_T_MT::QEVProcEntry* OwnBinDataProcs() { return bin_data::kEntries; }

bool RegisterBinDataInterface() {
  return QEV_T_MT::QEVRegisterProcs(bin_data::kEntries,
                                    std::size(bin_data::kEntries),
                                    POS_BIN_DATA_INTERFACE);
}

const QEV_T_MT::QEVProcEntry* OwnRawPointerProcs() {
  return raw_pointer::kEntries;
}

bool RegisterRawPointerInterface() {
  // Table, count and interface name must belong together. The tables share one row type, so the
  // compiler would accept the rows of another interface here.
  return QEV_T_MT::QEVRegisterProcs(raw_pointer::kEntries,
                                    std::size(raw_pointer::kEntries),
                                    POS_RAW_POINTER_INTERFACE);
}

}  // namespace NPOSObjectImpl
