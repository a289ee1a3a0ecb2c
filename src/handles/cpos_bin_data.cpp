#include "handles/cpos_bin_data.h"

#include <utility>

#include "handles/route.h"

namespace {

using NPOSObjectImpl::g_bin_data_route;
using NPOSObjectImpl::POSBinDataProcs;

QEVContainer NewBinData(const char* typeName, const void* bytes,
                        uint32_t size) {
  return g_bin_data_route.New([&](POSBinDataProcs procs) {
    return procs.NewPOSBinData(typeName, bytes, size);
  });
}

}  // namespace

CPOSBinData::CPOSBinData(const CPOSObject& object, bool quiet)
    : CPOSBinData(CPOSObject(object), quiet) {}

CPOSBinData::CPOSBinData(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  // Tests *this because the reference has already moved out of `object` into the base.
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSBinData failed");
}

bool CPOSBinData::IsKindOf(const CPOSObject& object) {
  return g_bin_data_route.IsKind(POSBinDataProcs::kIsPOSBinData,
                                 object.Container());
}

CPOSBinData::CPOSBinData(const char* typeName, const void* bytes, uint32_t size)
    : CPOSObject(NewBinData(typeName, bytes, size)) {}

const char* CPOSBinData::GetTypeName() const {
  return g_bin_data_route.Current().GetTypeName(Container());
}

const void* CPOSBinData::GetBinData() const {
  return g_bin_data_route.Current().GetBinData(Container());
}

uint32_t CPOSBinData::GetSize() const {
  return g_bin_data_route.Current().GetSize(Container());
}

const char* CPOSBinData::TypeNameOf(QEVContainer object) {
  return g_bin_data_route.Current().GetTypeName(object);
}

const void* CPOSBinData::BinDataOf(QEVContainer object) {
  return g_bin_data_route.Current().GetBinData(object);
}

uint32_t CPOSBinData::SizeOf(QEVContainer object) {
  return g_bin_data_route.Current().GetSize(object);
}
