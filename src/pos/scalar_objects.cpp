#include "pos/scalar_objects.h"

#include <cstring>
#include <limits>
#include <new>

#include "handles/cpos_bin_data.h"
#include "handles/cpos_number.h"
#include "handles/cpos_raw_pointer.h"
#include "handles/cpos_string.h"
#include "handles/cpos_unicode_string.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"

namespace NPOSObjectImpl {
namespace {

using QEV_T_MT::CheckAllocated;
using QEV_T_MT::POSException;

const char* NonNull(const char* text) {
  if (text == nullptr) throw POSException(kNullArgument);
  return text;
}

uint32_t CountUnits(const uint16_t* units) {
  if (units == nullptr) throw POSException(kNullArgument);
  uint32_t count = 0;
  while (units[count] != 0) {
    // The count with its zero unit must fit the signed unit count.
    if (count == std::numeric_limits<int32_t>::max() - 1) {
      throw std::bad_alloc();
    }
    ++count;
  }
  return count;
}

}  // namespace

const char kNullArgument[] = "invalid argument";

// `other` holds its container throughout: the kind tests and readers take
// no reference of their own.
bool Number::IsEqual(const CPOSObject& other) const {
  const QEVContainer c = other.Container();
  return CPOSNumber::IsKindOf(other) && c != nullptr &&
         CPOSNumber::GetOf(c) == value();
}

String::String(const char* text) : OwnString(NonNull(text)) {}

bool String::IsEqual(const CPOSObject& other) const {
  const QEVContainer c = other.Container();
  return CPOSString::IsKindOf(other) && c != nullptr &&
         CPOSString::GetOf(c) == text();
}

UnicodeString* UnicodeString::Make(const uint16_t* units) {
  // Counted before anything is allocated: a null text takes nothing.
  const uint32_t count = CountUnits(units);
  return new UnicodeString(units, count);
}

UnicodeString::UnicodeString(const uint16_t* units, uint32_t count)
    : BaseObject(kKind),
      unitCount_(static_cast<int32_t>(count + 1)),
      // At most 2^32 - 2 bytes: CountUnits keeps count + 1 below 2^31.
      units_(static_cast<uint16_t*>(CheckAllocated(QEV_T_MT::HostMemory().Alloc(
          (count + 1) * static_cast<uint32_t>(sizeof(uint16_t)))))) {
  std::memcpy(units_, units, count * sizeof(uint16_t));
  units_[count] = 0;
}

UnicodeString::~UnicodeString() { QEV_T_MT::HostMemory().Free(units_); }

bool UnicodeString::IsEqual(const CPOSObject& other) const {
  const QEVContainer c = other.Container();
  if (!CPOSUnicodeString::IsKindOf(other) || c == nullptr) return false;
  const uint32_t count = static_cast<uint32_t>(unitCount_) - 1;
  const uint16_t* theirs = CPOSUnicodeString::GetOf(c);
  // No units (a failed Get) count as the empty string.
  if (theirs == nullptr) return count == 0;
  // Unit by unit, up to and with our terminating zero unit: a shorter
  // string differs at its own terminator, which is never read past.
  const uint16_t* mine = units();
  for (uint32_t i = 0; i <= count; ++i) {
    if (theirs[i] != mine[i]) return false;
  }
  return true;
}

BinData::BinData(const char* typeName, const void* bytes, uint32_t size)
    : BaseObject(kKind), size_(size), type_name_(NonNull(typeName)) {
  if (bytes == nullptr && size != 0) throw POSException(kNullArgument);
  const auto sharedBuff = QEV_T_MT::RequireSharedBuff();
  buffer_ = CheckAllocated(sharedBuff.NewBuffer(size, 0, 0, 0));
  data_ = sharedBuff.GetBuffer(buffer_);
  if (size != 0) std::memcpy(data_, bytes, size);
}

BinData::~BinData() {
  // The interface may be gone when a client keeps an object past the
  // library's termination; the buffer is then abandoned, not released.
  try {
    QEV_T_MT::RequireSharedBuff().Release(buffer_);
  } catch (...) {
  }
}

bool BinData::IsEqual(const CPOSObject& other) const {
  const QEVContainer c = other.Container();
  return CPOSBinData::IsKindOf(other) && c != nullptr &&
         CPOSBinData::TypeNameOf(c) == type_name_.Text() &&
         CPOSBinData::SizeOf(c) == size_ &&
         (size_ == 0 ||
          std::memcmp(CPOSBinData::BinDataOf(c), data_, size_) == 0);
}

RawPointer::~RawPointer() {
  if (armed_ && release_ != nullptr) release_(pointer_);
}

bool RawPointer::IsEqual(const CPOSObject& other) const {
  const QEVContainer c = other.Container();
  return CPOSRawPointer::IsKindOf(other) && c != nullptr;
}

}  // namespace NPOSObjectImpl
