// Exceptions inside the module and the two procedure boundaries.
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "runtime/boundary.h"
#include "runtime/host_interfaces.h"
#include "support/module_test.h"

namespace {

using QEV_T_MT::CQEVError;
using QEV_T_MT::ErrorReturningBoundary;
using QEV_T_MT::HostError;
using QEV_T_MT::POSException;
using QEV_T_MT::QEVThrowError;
using QEV_T_MT::ReportingBoundary;
using QEV_T_MT::ZORException;

class ErrorsTest : public ModuleTest {};

// An empty error holds no host error, yet it can still be queried: what() falls back to a fixed
// text, and IsError matches the empty component with id 0. Copying it yields another empty error.
TEST_F(ErrorsTest, EmptyErrorDescribesItselfAsInvalid) {
  CQEVError empty;
  EXPECT_STREQ(empty.what(), "Invalid CQEVError");
  EXPECT_TRUE(empty.IsError("", 0));
  EXPECT_FALSE(empty.IsError("ZOR", 1));
  CQEVError copy(empty);
  EXPECT_FALSE(copy.HasError());
}

// live().errors counts error objects, not references, so a copy and an assignment must leave it at
// one above the baseline while Get() answers the same pointer from both holders. Only when the
// inner scope ends and the last holder goes does the count fall back.
TEST_F(ErrorsTest, ErrorHoldsOneReferencePerHolder) {
  const int64_t before = broker().live().errors;
  {
    CQEVError error("disk on fire", "Disk", 7);
    EXPECT_STREQ(error.what(), "disk on fire");
    EXPECT_TRUE(error.IsError("Disk", 7));
    // The component is compared whole, so a prefix of "Disk" with the right id is no match.
    EXPECT_FALSE(error.IsError("Dis", 7));
    EXPECT_FALSE(error.IsError("Disk", 8));
    CQEVError copy(error);
    CQEVError assigned;
    assigned = copy;
    CQEVError& same = assigned;  // a self-assignment the compiler lets by
    assigned = same;
    EXPECT_EQ(assigned.Get(), error.Get());
    EXPECT_EQ(broker().live().errors, before + 1);
  }
  EXPECT_EQ(broker().live().errors, before);
  // The sole holder assigned to itself takes its new reference before it
  // lets go of the old one.
  CQEVError sole("alone", "Solo", 1);
  CQEVError& itself = sole;
  sole = itself;
  EXPECT_STREQ(sole.what(), "alone");
  EXPECT_EQ(broker().live().errors, before + 1);
}

// QEVThrowError takes over the caller's reference: the test never releases the error, yet the
// count is back at the baseline after the handlers.
TEST_F(ErrorsTest, ThrowErrorTurnsOutOfMemoryIntoBadAlloc) {
  const struct {
    const char* component;
    int32_t id;
    // Component and id must both match for bad_alloc. The other rows are near misses: the right
    // component with id 2, a prefix of it with id 1, and another component with id 1.
    bool badAlloc;
  } kCases[] = {
      {"ZOR", 1, true}, {"ZOR", 2, false}, {"ZO", 1, false}, {"QEV", 1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.component) + " " + std::to_string(c.id));
    const int64_t before = broker().live().errors;
    QEVError error = HostError().NewError("text", c.component, c.id, 0, 0);
    try {
      QEVThrowError(error);
    } catch (const std::bad_alloc&) {
      EXPECT_TRUE(c.badAlloc);
      // A bad_alloc cannot carry the host error, so the reference must already be gone when the
      // handler runs. A raised CQEVError instead keeps it until its handler ends.
      EXPECT_EQ(broker().live().errors, before);
    } catch (const CQEVError& raised) {
      EXPECT_FALSE(c.badAlloc);
      EXPECT_EQ(raised.Get(), error);
    }
    EXPECT_EQ(broker().live().errors, before);
  }
}

// A body raising one kind of failure, with what each boundary makes of it.
struct Failure {
  const char* name;
  // This is a plain function pointer, so the lambdas in the table cannot capture anything.
  void (*raise)();
  const char* report;   // reporting boundary
  // Null means the answer is checked by identity against a core error instead of by text: core
  // error 1 when a component is given, core error 0 when that is null too.
  const char* message;  // error-returning boundary
  const char* component;
  int32_t id;
};

const Failure kFailures[] = {
    {"POSException", [] { throw POSException("no such key"); }, "no such key",
     "no such key", "ZOR", 0},
    {"ZORException", [] { throw ZORException("broken"); }, "broken", "broken",
     "ZOR", 0},
    {"bad_alloc", [] { throw std::bad_alloc(); }, "bad allocation", nullptr,
     "ZOR", 1},
    {"CQEVError", [] { throw CQEVError("from the host", "Host", 3); },
     "from the host", "from the host", "Host", 3},
    {"std::exception", [] { throw std::logic_error("logic"); }, "logic",
     "logic", "ZOR", 0},
    {"foreign", [] { throw 42; }, "unknown QEV error", nullptr, nullptr, 0},
    {"empty CQEVError", [] { throw CQEVError(); }, "Invalid CQEVError", nullptr,
     nullptr, 0},
};

// The value form must answer its first argument, -1, and never the body's 5, while the void form
// just swallows the failure. Each call reports once, so a row leaves two equal reports, which
// TakeReports must also remove or the next row would see them again.
TEST_F(ErrorsTest, ReportingBoundaryReportsAndAnswersTheFailureValue) {
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    EXPECT_EQ(ReportingBoundary<int32_t>(-1,
                                         [&]() -> int32_t {
                                           failure.raise();
                                           return 5;
                                         }),
              -1);
    ReportingBoundary([&] { failure.raise(); });
    EXPECT_EQ(TakeReports(),
              (std::vector<std::string>{failure.report, failure.report}));
  }
  // On success the body's 2.5 comes through instead of the failure value 0.0, and nothing is
  // reported.
  EXPECT_EQ(ReportingBoundary<double>(0.0, [] { return 2.5; }), 2.5);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ErrorsTest, ErrorReturningBoundaryAnswersOneReference) {
  QEVError catchAll = HostError().GetCoreError(0);
  QEVError outOfMemory = HostError().GetCoreError(1);
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    // The boundary hands over one reference. Adopting it adds none, so the wrapper's destructor
    // balances the count at the end of the round.
    CQEVError answer(ErrorReturningBoundary(failure.raise),
                     CQEVError::AdoptTag());
    ASSERT_TRUE(answer.HasError());
    // The component is tested before the message because rows with a null component have a null
    // message as well and would otherwise be compared with the out-of-memory error.
    if (failure.component == nullptr) {
      // Nothing describes the failure: the catch-all error, never success.
      EXPECT_EQ(answer.Get(), catchAll);
    } else if (failure.message == nullptr) {
      EXPECT_EQ(answer.Get(), outOfMemory);
    } else {
      EXPECT_STREQ(answer.what(), failure.message);
      EXPECT_TRUE(answer.IsError(failure.component, failure.id));
    }
  }
  // Null stands for success, which is why a failure that nothing describes must still answer some
  // error.
  EXPECT_EQ(ErrorReturningBoundary([] {}), nullptr);
  HostError().Release(catchAll);
  HostError().Release(outOfMemory);
}

// Throwing copies the CQEVError but not the host error behind it, so the boundary answers the same
// pointer. That answer is a reference of its own and is released here, after which the original
// still keeps one error alive above the baseline.
TEST_F(ErrorsTest, ThrownErrorKeepsItsIdentityThroughTheBoundary) {
  const int64_t before = broker().live().errors;
  CQEVError original("kept", "Mine", 9);
  QEVError answer = ErrorReturningBoundary([&] { throw original; });
  EXPECT_EQ(answer, original.Get());
  HostError().Release(answer);
  EXPECT_EQ(broker().live().errors, before + 1);
}

}  // namespace
