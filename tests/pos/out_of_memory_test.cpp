// Exhausted host resources: every operation fails with its failure value,
// reports "bad allocation" and leaves nothing behind.
#include <functional>
#include <string>
#include <vector>

#include "pos/pos_test.h"
#include "qev/pos.h"
#include "qevhost/handles.h"

namespace {

using qevhost::Facility;

// Each entry gets its own series of faulted runs. The bodies below don't know which call was
// refused, so they accept success as well as failure and judge each by its own rules.
constexpr Facility kFacilities[] = {Facility::kMemory, Facility::kAtom,
                                    Facility::kBuffer, Facility::kContainer};

class OutOfMemoryTest : public PosTest {
 protected:
  // Runs `create` once to fill the caches, then with each call of each
  // facility failing in turn. A null answer must come with "bad allocation"
  // as the first report; a container answered is released.
  void ExpectCleanFailures(const std::function<QEVContainer()>& create) {
    // The answer decides which rule applies: null needs a report, an object must come with none.
    // An object returned along with a report fails the test.
    const auto run = [&] {
      const QEVContainer object = create();
      // Taken before the object is released, so the list covers the create call alone.
      const std::vector<std::string> reports = TakeReports();
      if (object == nullptr) {
        // A fatal check, because front() on an empty vector is undefined; it leaves the lambda at
        // once.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front(), "bad allocation");
      } else {
        EXPECT_TRUE(reports.empty());
        CPOSObject release(object);
      }
    };
    run();
    for (Facility facility : kFacilities) RunWithEachFault(facility, run);
  }
};

// A global, since the release callback is a plain function pointer and can't capture a local
// counter.
int g_releases = 0;
void QEV_CALL CountRelease(void*) { ++g_releases; }

// The procedures are fetched and called directly, so the test sees the raw null answer and the
// report.
TEST_F(OutOfMemoryTest, CreatingProcedures) {
  static const uint16_t kUnits[] = {0x41, 0x42, 0};
  const auto newNumber = Published<POSNumberNewPOSNumberProc>(
      POS_NUMBER_INTERFACE, "NewPOSNumber", "POSNumberNewPOSNumberProc");
  const auto newString = Published<POSStringNewPOSStringProc>(
      POS_STRING_INTERFACE, "NewPOSString", "POSStringNewPOSStringProc");
  const auto newUnicode = Published<POSUnicodeStringNewPOSUnicodeStringProc>(
      POS_UNICODE_STRING_INTERFACE, "NewPOSUnicodeString",
      "POSUnicodeStringNewPOSUnicodeStringProc");
  const auto newBinData = Published<POSBinDataNewPOSBinDataProc>(
      POS_BIN_DATA_INTERFACE, "NewPOSBinData", "POSBinDataNewPOSBinDataProc");
  const auto newPointer = Published<POSRawPointerNewPOSRawPointerProc>(
      POS_RAW_POINTER_INTERFACE, "NewPOSRawPointer",
      "POSRawPointerNewPOSRawPointerProc");
  const auto newArray = Published<POSArrayNewPOSArrayProc>(
      POS_ARRAY_INTERFACE, "NewPOSArray", "POSArrayNewPOSArrayProc");
  const auto newDict = Published<POSDictNewPOSDictProc>(
      POS_DICT_INTERFACE, "NewPOSDict", "POSDictNewPOSDictProc");
  const auto newIterator = Published<POSDictIteratorNewPOSDictIteratorProc>(
      POS_DICT_ITERATOR_INTERFACE, "NewPOSDictIterator",
      "POSDictIteratorNewPOSDictIteratorProc");

  ExpectCleanFailures([&] { return newNumber(1.0); });
  ExpectCleanFailures([&] { return newString("text"); });
  ExpectCleanFailures([&] { return newUnicode(kUnits); });
  ExpectCleanFailures([&] { return newBinData("type", "bytes", 5); });
  ExpectCleanFailures([&] { return newArray(); });
  ExpectCleanFailures([&] { return newDict(); });

  // A raw pointer that never became an object is still the caller's.
  g_releases = 0;
  // Counts the successful creations. Each of those objects is released inside ExpectCleanFailures,
  // so with three successes and two failures both counters end at 3; a release on a failed
  // creation would make them differ.
  int created = 0;
  ExpectCleanFailures([&] {
    const QEVContainer object = newPointer(&g_releases, CountRelease);
    if (object != nullptr) ++created;
    return object;
  });
  EXPECT_EQ(g_releases, created);

  const CPOSDict dict(Parse("<a 1>"));
  const auto run = [&] {
    // Checked more strictly than the creators above: a failure must give exactly one report, where
    // ExpectCleanFailures compares the first one alone.
    const qevhost::ContainerRef iterator(newIterator(dict.Container()));
    const std::vector<std::string> reports = TakeReports();
    EXPECT_EQ(reports, iterator ? std::vector<std::string>()
                                : std::vector<std::string>{"bad allocation"});
  };
  for (Facility facility : kFacilities) RunWithEachFault(facility, run);
}

TEST_F(OutOfMemoryTest, AppendAndSetAtLeaveTheArrayAsItWas) {
  const CPOSArray array(Parse("[1 2 3 4]"));
  // Made before the faults start, like the array, so the append is the operation under test and
  // not its operand.
  const CPOSNumber element(5);
  const auto append = Published<POSArrayAppendProc>(
      POS_ARRAY_INTERFACE, "Append", "POSArrayAppendProc");
  const auto remove = Published<POSArrayRemoveProc>(
      POS_ARRAY_INTERFACE, "Remove", "POSArrayRemoveProc");
  int failures = 0;
  RunWithEachFault(Facility::kMemory, [&] {
    append(array.Container(), element.Container());
    const std::vector<std::string> reports = TakeReports();
    if (reports.empty()) {
      EXPECT_EQ(Describe(array), "[1 2 3 4 5]");
      // Index 4 is the fifth element, counted from zero. Removing it gives the next round the same
      // four elements to start from.
      remove(array.Container(), 4);
    } else {
      ++failures;
      EXPECT_EQ(reports, std::vector<std::string>{"bad allocation"});
      EXPECT_EQ(Describe(array), "[1 2 3 4]");
    }
  });
  // Pins the number of rounds in which a refused memory call stops the append to one.
  EXPECT_EQ(failures, 1);
}

TEST_F(OutOfMemoryTest, PutOfANewKeyFailsOnlyWithItsKeyAtom) {
  const CPOSDict dict(Parse("<a 1>"));
  const CPOSNumber value(2);
  // Held for the whole test, so that looking up and removing the key need no new atom while atoms
  // are being refused.
  const qevhost::Atom b("b");
  const auto remove = Published<POSDictRemoveProc>(POS_DICT_INTERFACE, "Remove",
                                                   "POSDictRemoveProc");
  int failures = 0;
  RunWithEachFault(Facility::kAtom, [&] {
    try {
      dict.Put("b", value);
      // The dictionary hands back the very container that was put in, not a copy.
      EXPECT_EQ(dict.Get(b.get()).Container(), value.Container());
      remove(dict.Container(), b.get());
    } catch (const std::bad_alloc&) {
      ++failures;
      // The key is expected to be missing here, and the quiet lookup keeps that from adding a
      // report, which the last check would count.
      EXPECT_TRUE(dict.Get(b.get(), kQuiet).IsEmpty());
    }
  });
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(Describe(dict), "<a:1>");
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(OutOfMemoryTest, CloneOfNestedContainers) {
  // Mixes arrays, dictionaries, both string kinds and an empty dictionary, so a fault can strike
  // with part of the copy already built. Parsed outside the lambda, which leaves the clone alone
  // under fault.
  const CPOSObject object =
      Parse("<a [1 (two) <b `0041` c [3 4 5 6 7]>] d <>>");
  const auto clone = Published<POSObjectCloneProc>(
      POS_OBJECT_INTERFACE, "Clone", "POSObjectCloneProc");
  ExpectCleanFailures([&] { return clone(object.Container()); });
}

TEST_F(OutOfMemoryTest, CreateFromText) {
  const auto create = Published<POSObjectCreateFromTextProc>(
      POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
  ExpectCleanFailures([&] {
    // Starts non-null so that the check below proves the procedure cleared it, on success and on
    // failed allocation alike.
    const char* position = "set";
    const QEVContainer object =
        create("<a [1 (two) `0041` 4 5] b <c 3> d []>", &position);
    EXPECT_EQ(position, nullptr);
    return object;
  });
}

}  // namespace
