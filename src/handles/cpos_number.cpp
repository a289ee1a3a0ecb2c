#include "handles/cpos_number.h"

#include <utility>

#include "handles/route.h"

namespace {

using NPOSObjectImpl::g_number_route;
using NPOSObjectImpl::POSNumberProcs;

QEVContainer NewNumber(double value) {
  return g_number_route.New(
      [&](POSNumberProcs procs) { return procs.NewPOSNumber(value); });
}

}  // namespace

CPOSNumber::CPOSNumber(const CPOSObject& object, bool quiet)
    : CPOSNumber(CPOSObject(object), quiet) {}

CPOSNumber::CPOSNumber(CPOSObject&& object, bool quiet)
    : CPOSObject(std::move(object)) {
  Narrow(IsKindOf(*this), quiet,
         "downcast from CPOSObject to CPOSNumber failed");
}

bool CPOSNumber::IsKindOf(const CPOSObject& object) {
  return g_number_route.IsKind(POSNumberProcs::kIsPOSNumber,
                               object.Container());
}

CPOSNumber::CPOSNumber(double value) : CPOSObject(NewNumber(value)) {}

double CPOSNumber::Get() const {
  return g_number_route.Current().Get(Container());
}

double CPOSNumber::GetOf(QEVContainer object) {
  return g_number_route.Current().Get(object);
}
