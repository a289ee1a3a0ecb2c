// Structures nested far beyond the nesting limit: destruction must not
// recurse, and the recursive walks stop cleanly at the limit.
#include <string>
#include <thread>
#include <vector>

#include "handles/nesting_limit.h"
#include "pos/pos_test.h"
#include "qev/pos.h"

namespace {

// At some 100 bytes a frame, 100000 levels of recursion would take about 10 MB of stack, more than
// a thread usually has, so a recursive release would crash here.
constexpr int kDeep = 100000;
constexpr int kLimit = NPOSObjectImpl::kMaxNestingDepth;
// Compared in full with both the reports and the exception text, so it has to match the module's
// message exactly.
constexpr char kTooDeep[] = "Exceeded max nesting depth";

class DeepStructuresTest : public PosTest {
 protected:
  // `levels` arrays, each the only element of the next, built with Append.
  static CPOSArray NestedArrays(int levels) {
    // The empty array is already the first level, hence the loop from 1: three levels give [[[]]].
    CPOSArray outer;
    for (int i = 1; i < levels; ++i) {
      CPOSArray next;
      next.Append(outer);
      outer = next;
    }
    return outer;
  }

  // `levels` dictionaries, each under the key k of the next, built with Put.
  static CPOSDict NestedDicts(int levels) {
    // Three levels give <k <k <>>>, with the empty dictionary innermost.
    CPOSDict outer;
    for (int i = 1; i < levels; ++i) {
      CPOSDict next;
      next.Put("k", outer);
      outer = next;
    }
    return outer;
  }

  // Calls the procedure itself, not the handle's Clone, so a failed walk shows as null instead of
  // an exception.
  QEVContainer Clone(const CPOSObject& object) {
    return Published<POSObjectCloneProc>(
        POS_OBJECT_INTERFACE, "Clone",
        "POSObjectCloneProc")(object.Container());
  }

  // 0 stands for unequal as well as for a failed walk; the reports tell the two apart.
  int32_t IsEqual(const CPOSObject& a, const CPOSObject& b) {
    return Published<POSObjectIsEqualProc>(
        POS_OBJECT_INTERFACE, "IsEqual", "POSObjectIsEqualProc")(a.Container(),
                                                                 b.Container());
  }

  // Every report since the last call is the nesting failure, and there is
  // at least one.
  void ExpectOnlyTooDeepReports() {
    const std::vector<std::string> reports = TakeReports();
    // Needed besides the comparison below, since an empty list would equal zero copies of the
    // message.
    EXPECT_FALSE(reports.empty());
    EXPECT_EQ(reports, std::vector<std::string>(reports.size(), kTooDeep));
  }
};

TEST_F(DeepStructuresTest, ReleasingDeepStructuresDoesNotRecurse) {
  // The returned handle is a temporary, so the whole structure is released at the end of this
  // statement.
  NestedArrays(kDeep);
  NestedDicts(kDeep);
  EXPECT_EQ(broker().live().containers, 0);
}

TEST_F(DeepStructuresTest, ThreadsWalkAndReleaseTheirOwnStructures) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Captures nothing, which works because both builders are static.
    threads.emplace_back([] {
      for (int round = 0; round < 3; ++round) {
        // Half the limit keeps the clone and the comparison below successful, so the final check
        // can demand no reports at all.
        const CPOSArray shallow = NestedArrays(kLimit / 2);
        const CPOSObject clone = shallow.Clone();
        EXPECT_TRUE(clone.IsEqual(shallow.Container()));
        NestedDicts(kDeep / 10);
      }
    });
  }
  // Joined before the reports are read, so that nothing is still walking or releasing.
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DeepStructuresTest, WalksAtTheLimitSucceed) {
  for (const CPOSObject& object :
       {CPOSObject(NestedArrays(kLimit)), CPOSObject(NestedDicts(kLimit))}) {
    const CPOSObject clone = object.Clone();
    // Distinct containers show that the comparison below walks two structures.
    EXPECT_NE(clone.Container(), object.Container());
    EXPECT_EQ(IsEqual(object, clone), 1);
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DeepStructuresTest, WalksPastTheLimitFailAndLeakNothing) {
  // One level too many is the smallest failing case; kDeep shows that the walk also stops when far
  // more levels follow.
  for (int levels : {kLimit + 1, kDeep}) {
    for (const CPOSObject& object :
         {CPOSObject(NestedArrays(levels)), CPOSObject(NestedDicts(levels))}) {
      // Taken once the structure exists, so a partial copy left behind by the failed clone would
      // show as a difference.
      const auto before = broker().live();
      EXPECT_EQ(Clone(object), nullptr);
      ExpectOnlyTooDeepReports();
      EXPECT_EQ(broker().live(), before);
      // The same container on both sides still fails: identity does not spare the walk.
      EXPECT_EQ(IsEqual(object, object), 0);
      ExpectOnlyTooDeepReports();
      // The handles turn the failed walk into the nesting failure.
      for (auto walk :
           {+[](const CPOSObject& o) { o.Clone(); },
            +[](const CPOSObject& o) { o.IsEqual(o.Container()); }}) {
        try {
          // The unary plus turns both lambdas into plain function pointers, giving the braced list
          // a single type.
          walk(object);
          ADD_FAILURE();
        } catch (const std::exception& e) {
          EXPECT_STREQ(e.what(), kTooDeep);
        }
        ExpectOnlyTooDeepReports();
      }
    }
  }
}

TEST_F(DeepStructuresTest, TextNestedPastTheLimitIsASyntaxError) {
  const auto create = Published<POSObjectCreateFromTextProc>(
      POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
  for (int levels : {kLimit, kLimit + 1, kDeep}) {
    const std::string arrays =
        std::string(levels, '[') + std::string(levels, ']');
    std::string dicts;
    for (int i = 0; i < levels; ++i) dicts += "<k ";
    // Two levels read <k <k 1>>.
    dicts += "1" + std::string(levels, '>');
    for (const std::string& text : {arrays, dicts}) {
      const char* position = nullptr;
      const QEVContainer object = create(text.c_str(), &position);
      if (levels <= kLimit) {
        EXPECT_NE(object, nullptr);
        EXPECT_EQ(position, nullptr);
        // Takes over the reference that the procedure handed out, which releases the object at the
        // end of the block.
        CPOSObject hold(object);
      } else {
        EXPECT_EQ(object, nullptr);
        // On the bracket that opens one level too many.
        EXPECT_EQ(position - text.c_str(),
                  text[0] == '[' ? kLimit : 3 * kLimit);
      }
    }
  }
  // Syntax errors are told through the null answer and the position, not as reports.
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
