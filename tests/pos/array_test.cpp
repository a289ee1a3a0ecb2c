// Arrays: growth, element operations, cloning and equality.
#include <cstdint>
#include <string>
#include <vector>

#include "pos/array_object.h"
#include "pos/object_container.h"
#include "pos/pos_test.h"
#include "qev/pos.h"
#include "qevhost/handles.h"

namespace {

// Checks how array storage grows, what writes and removals do inside and past the end, and what
// cloning and comparison make of nested and empty elements. SetAt and Remove go through the
// published procedures, while appending, reading, cloning and comparing go through the CPOSArray
// handle. Results are mostly compared as the text from Describe, in which _ marks an empty slot.
// Reports gather until TakeReports fetches them, so an empty list at the end of a test shows that
// its operations stayed silent.
class ArrayTest : public PosTest {
 protected:
  // Capacity is read from the implementation object behind the handle, so these tests depend on
  // the internal Array type as well as on the interface.
  static uint32_t Capacity(const CPOSArray& array) {
    return NPOSObjectImpl::GetTypedInstance<NPOSObjectImpl::Array>(
               array.Container())
        ->capacity();
  }

  // Takes a bare container instead of a handle, so that tests can also pass null or a container of
  // the wrong kind.
  void SetAt(const CPOSArray& array, uint32_t index, QEVContainer value) {
    Published<POSArraySetAtProc>(POS_ARRAY_INTERFACE, "SetAt",
                                 "POSArraySetAtProc")(array.Container(), index,
                                                      value);
  }

  void Remove(const CPOSArray& array, uint32_t index) {
    Published<POSArrayRemoveProc>(POS_ARRAY_INTERFACE, "Remove",
                                  "POSArrayRemoveProc")(array.Container(),
                                                        index);
  }
};

TEST_F(ArrayTest, CapacityGrowsByDoublingFromFour) {
  const CPOSArray array;
  EXPECT_EQ(array.Count(), 0u);
  EXPECT_EQ(Capacity(array), 0u);
  EXPECT_TRUE(array.GetAt(0, kQuiet).IsEmpty());
  // Entry i is the capacity after i + 1 appends: the fifth append finds four slots full and moves
  // to 8, the ninth moves to 16.
  const uint32_t expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    array.Append(CPOSNumber(i));
    EXPECT_EQ(Capacity(array), expected[i]) << "after " << i + 1;
  }
  EXPECT_EQ(Describe(array), "[0 1 2 3 4 5 6 7 8]");
  // Index 40 needs 41 slots, so the capacity doubles from 16 through 32 to 64, while the count
  // becomes just 41.
  SetAt(array, 40, CPOSString("x").Container());
  EXPECT_EQ(Capacity(array), 64u);
  EXPECT_EQ(array.Count(), 41u);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ArrayTest, SetAtBeyondTheEndLeavesEmptySlots) {
  const CPOSArray array;
  SetAt(array, 3, CPOSNumber(7).Container());
  EXPECT_EQ(array.Count(), 4u);
  EXPECT_EQ(Capacity(array), 4u);
  EXPECT_EQ(Describe(array), "[_ _ _ 7]");
  try {
    // Index 1 is below the count, but its slot is empty, and without kQuiet that raises just as a
    // bad index does.
    array.GetAt(1);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "CPOSArray::GetAt subscript failed");
  }
  // 4 equals the count, so it is the first index out of range.
  EXPECT_THROW(array.GetAt(4), std::exception);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ArrayTest, SetAtReplacesAndKeepsAnElementPutIntoItsOwnSlot) {
  const CPOSArray array;
  array.Append(CPOSNumber(1));
  // The array holds the only reference to the element it is given again.
  const QEVContainer element = Published<POSArrayGetAtProc>(
      POS_ARRAY_INTERFACE, "GetAt", "POSArrayGetAtProc")(array.Container(), 0);
  // With a count of one, a SetAt that released the old element before taking hold of the new one
  // would destroy the number while storing it.
  ASSERT_EQ(qevhost::RefCount(element), 1);
  SetAt(array, 0, element);
  EXPECT_EQ(qevhost::RefCount(element), 1);
  EXPECT_EQ(Describe(array), "[1]");
  SetAt(array, 0, CPOSString("s").Container());
  EXPECT_EQ(Describe(array), "['s']");
  // The array and the string are left; replacing the number released its last reference.
  EXPECT_EQ(broker().live().containers, 2);
}

TEST_F(ArrayTest, RemoveClosesTheGap) {
  struct Case {
    uint32_t index;
    const char* after;
  };
  // Index 3 equals the count of the three-element array, so that removal must leave it unchanged.
  const Case cases[] = {
      {0, "['b' 'c']"},
      {1, "['a' 'c']"},
      {2, "['a' 'b']"},
      {3, "['a' 'b' 'c']"},
  };
  for (const Case& c : cases) {
    const CPOSArray array(Parse("[a b c]"));
    Remove(array, c.index);
    EXPECT_EQ(Describe(array), c.after) << c.index;
  }
  const CPOSArray array(Parse("[a]"));
  Remove(array, 0);
  EXPECT_EQ(array.Count(), 0u);
  // This also covers the removal at index 3 above, which is ignored without a report.
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ArrayTest, InvalidValuesChangeNothing) {
  const CPOSArray array(Parse("[1]"));
  const CPOSDict dict;
  const qevhost::ContainerRef iterator(
      Published<POSDictIteratorNewPOSDictIteratorProc>(
          POS_DICT_ITERATOR_INTERFACE, "NewPOSDictIterator",
          "POSDictIteratorNewPOSDictIteratorProc")(dict.Container()));
  // The iterator is a live container, so a check for null alone would let it in; it has to be
  // refused for its kind.
  const QEVContainer values[] = {nullptr, iterator.get()};
  for (QEVContainer value : values) {
    SetAt(array, 0, value);
    SetAt(array, 5, value);
    Published<POSArrayAppendProc>(POS_ARRAY_INTERFACE, "Append",
                                  "POSArrayAppendProc")(array.Container(),
                                                        value);
  }
  // Three calls for each of two values make six reports. Index 5 lies past the end, so a refused
  // value must not lengthen the array either.
  EXPECT_EQ(TakeReports(), std::vector<std::string>(6, "invalid container"));
  EXPECT_EQ(Describe(array), "[1]");
}

TEST_F(ArrayTest, IndexesBeyondThe32BitStorageAreBadAllocations) {
  const CPOSArray array(Parse("[1]"));
  // For UINT32_MAX the needed count, index + 1, wraps to 0 in 32 bits. For 0x80000000 the count
  // still fits, but doubling from 4 reaches 0x80000000 slots, one too few, and the next doubling
  // would be 2^32.
  SetAt(array, UINT32_MAX, CPOSNumber(2).Container());
  SetAt(array, 0x80000000u, CPOSNumber(2).Container());
  EXPECT_EQ(TakeReports(), std::vector<std::string>(2, "bad allocation"));
  EXPECT_EQ(Describe(array), "[1]");
  EXPECT_EQ(Capacity(array), 4u);
}

TEST_F(ArrayTest, CloneCopiesArraysAndSharesScalars) {
  const CPOSArray array(Parse("[1 [2 3] (s)]"));
  // Writing index 4 after three elements leaves slot 3 empty, so the clone has to carry a gap too.
  SetAt(array, 4, CPOSNumber(5).Container());
  const CPOSArray clone(array.Clone());
  EXPECT_NE(clone.Container(), array.Container());
  EXPECT_EQ(Describe(clone), "[1 [2 3] 's' _ 5]");
  // The number is the same container in both arrays, while the nested array is a new one.
  EXPECT_EQ(clone.GetAt(0).Container(), array.GetAt(0).Container());
  EXPECT_NE(clone.GetAt(1).Container(), array.GetAt(1).Container());
  EXPECT_TRUE(clone.IsEqual(array.Container()));
  // Appending to the clone's nested array would show up in the original if the two shared it.
  CPOSArray(clone.GetAt(1)).Append(CPOSNumber(4));
  EXPECT_EQ(Describe(array), "[1 [2 3] 's' _ 5]");
  EXPECT_FALSE(clone.IsEqual(array.Container()));
}

TEST_F(ArrayTest, EqualityIsElementWise) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"[1 2]", "[1 2]", true},
      {"[1 2]", "[1 2 3]", false},
      {"[1 2]", "[2 1]", false},
      {"[]", "[]", true},
      {"[[1] <a 1>]", "[[1] <a 1>]", true},
      {"[[1] <a 1>]", "[[1] <a 2>]", false},
      {"[1]", "<>", false},
      {"[(1)]", "[1]", false},
  };
  for (const Case& c : cases) {
    const CPOSObject a = Parse(c.a), b = Parse(c.b);
    EXPECT_EQ(a.IsEqual(b.Container()), c.equal) << c.a << " vs " << c.b;
    // Each side takes a turn as the object whose IsEqual is called, so an answer that depends on
    // the order is caught.
    EXPECT_EQ(b.IsEqual(a.Container()), c.equal) << c.b << " vs " << c.a;
  }
}

TEST_F(ArrayTest, EmptySlotsEqualOnlyEmptySlots) {
  const CPOSArray a, b, c;
  // All three arrays have two slots and the same number in slot 1; they differ only in slot 0,
  // which is empty in a and b and filled in c.
  SetAt(a, 1, CPOSNumber(1).Container());
  SetAt(b, 1, CPOSNumber(1).Container());
  SetAt(c, 0, CPOSNumber(1).Container());
  SetAt(c, 1, CPOSNumber(1).Container());
  EXPECT_TRUE(a.IsEqual(b.Container()));
  EXPECT_FALSE(a.IsEqual(c.Container()));
  EXPECT_FALSE(c.IsEqual(a.Container()));
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace

namespace {

// Every size around the first growths of the storage keeps its elements
// through growth, removal, cloning and release.
TEST_F(ArrayTest, ElementsSurviveEveryGrowth) {
  // The sizes lie on both sides of the capacities 4 and 8, with 0 for an array that has no storage
  // yet.
  for (uint32_t size : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u}) {
    SCOPED_TRACE(size);
    std::string expected = "[";
    {
      const CPOSArray array;
      for (uint32_t i = 0; i < size; ++i) {
        array.Append(CPOSNumber(i));
        expected += (i == 0 ? "" : " ") + std::to_string(i);
      }
      expected += "]";
      EXPECT_EQ(Describe(array), expected);
      const CPOSObject clone = array.Clone();
      EXPECT_NE(clone.Container(), array.Container());
      EXPECT_EQ(Describe(clone), expected);
      EXPECT_TRUE(array.IsEqual(clone.Container()));
      // One more element moves a full storage's slots into the next.
      array.Append(CPOSString("x"));
      EXPECT_EQ(array.Count(), size + 1);
      EXPECT_FALSE(array.IsEqual(clone.Container()));
      // Takes away the string just appended at index size, which makes the array equal to its
      // clone again.
      Remove(array, size);
      EXPECT_TRUE(array.IsEqual(clone.Container()));
      if (size > 0) {
        Remove(array, 0);
        EXPECT_EQ(array.Count(), size - 1);
        // The elements are 0, 1, 2 and so on, so after the first is removed slot 0 holds 1. With
        // size 1 nothing is left, and the quiet read gives an empty object.
        EXPECT_EQ(Describe(array.GetAt(0, kQuiet)), size > 1 ? "1" : "_");
      }
      // The clone shares the numbers, also the one removed.
      EXPECT_EQ(broker().live().containers, 2 + static_cast<int64_t>(size));
    }
    // The array and its clone went out of scope with the block, and the numbers must have gone
    // with them.
    EXPECT_EQ(broker().live().containers, 0);
  }
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
