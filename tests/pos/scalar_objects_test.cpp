// Numbers, byte strings, Unicode strings, binary data and raw pointers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pos/pos_test.h"
#include "qev/pos.h"
#include "qevhost/handles.h"

namespace {

using ScalarObjectsTest = PosTest;

// Equality follows the IEEE rules and not the bits: the two zeros are equal though their bits
// differ, and a NaN differs from itself though its bits agree.
TEST_F(ScalarObjectsTest, NumbersCompareAsIeeeDoubles) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double a, b;
    bool equal;
  };
  const Case cases[] = {
      {1.5, 1.5, true},  {0.0, -0.0, true}, {nan, nan, false},
      {1.0, 2.0, false}, {inf, inf, true},  {-inf, inf, false},
  };
  for (const Case& c : cases) {
    const CPOSNumber a(c.a), b(c.b);
    EXPECT_EQ(a.IsEqual(b.Container()), c.equal) << c.a << " " << c.b;
    // Comparing values can't tell -0.0 from 0.0, so the sign bit is checked to show that it was
    // stored.
    EXPECT_EQ(std::signbit(b.Get()), std::signbit(c.b));
  }
  const CPOSNumber n(nan);
  // Both sides are the same container, which rules out a shortcut that answers true for identical
  // handles.
  EXPECT_FALSE(n.IsEqual(n.Container()));
  EXPECT_TRUE(std::isnan(n.Get()));
}

TEST_F(ScalarObjectsTest, EqualTextsShareOneAtom) {
  const CPOSString a("text"), b("text"), other("texts"), empty("");
  // Two objects are made, yet both return the same text address, because the text is held as an
  // atom.
  EXPECT_NE(a.Container(), b.Container());
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_TRUE(a.IsEqual(b.Container()));
  EXPECT_FALSE(a.IsEqual(other.Container()));
  EXPECT_STREQ(empty.Get(), "");
  // Bytes outside printable ASCII must come back unchanged. The temporary object lives until the
  // end of the statement, so its text can still be read.
  EXPECT_STREQ(CPOSString("\xC3\xA9\x7F").Get(), "\xC3\xA9\x7F");
}

TEST_F(ScalarObjectsTest, UnicodeStringsCopyUpToTheFirstZeroUnit) {
  const uint16_t withZero[] = {0, 0x41, 0x42, 0};
  const uint16_t ab[] = {0x41, 0x42, 0};
  const uint16_t abc[] = {0x41, 0x42, 0x43, 0};
  // The unit after the first zero is left out, so this string equals ab.
  const uint16_t abAgain[] = {0x41, 0x42, 0, 0x43, 0};
  const CPOSUnicodeString empty(withZero), s(ab), longer(abc), same(abAgain);
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_EQ(empty.Get()[0], 0);
  EXPECT_EQ(s.Length(), 2u);
  // The object keeps its own copy; the caller's array is not referenced.
  EXPECT_NE(s.Get(), ab);
  EXPECT_TRUE(s.IsEqual(same.Container()));
  // Checked in both directions, since a comparison that stops at the shorter text would take a
  // prefix for a match.
  EXPECT_FALSE(s.IsEqual(longer.Container()));
  EXPECT_FALSE(longer.IsEqual(s.Container()));
  EXPECT_FALSE(s.IsEqual(empty.Container()));
  EXPECT_FALSE(s.IsEqual(CPOSString("AB").Container()));
}

// The units have a block of their own, sized to them: every length keeps
// its units, its terminating zero and nothing of its neighbours (the
// sanitizer build catches a unit read or written past the block).
TEST_F(ScalarObjectsTest, UnicodeStringsOfEveryLengthKeepTheirUnits) {
  std::vector<CPOSUnicodeString> made;
  std::vector<std::vector<uint16_t>> texts;
  // Many of the lengths lie on and just beside powers of two, such as 15, 16 and 17, where a wrong
  // block size would show.
  for (uint32_t length : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u,
                          255u, 256u, 257u, 511u, 512u, 513u, 4096u}) {
    std::vector<uint16_t> units(length + 1, 0);
    for (uint32_t i = 0; i < length; ++i) {
      // The values differ by position and by length and can't reach zero, which would cut the
      // string short. The smallest comes from length 4096 at i = 4095: 65535 - 28665 - 4096 =
      // 32774.
      units[i] = static_cast<uint16_t>(0xFFFF - i * 7 - length);
    }
    made.emplace_back(units.data());
    texts.push_back(units);
  }
  // A second pass, run once all the strings exist, so that one that wrote past its block is caught
  // by the damage to another.
  for (size_t i = 0; i < made.size(); ++i) {
    const std::vector<uint16_t>& units = texts[i];
    SCOPED_TRACE(units.size() - 1);
    ASSERT_EQ(made[i].Length(), units.size() - 1);
    // The range includes the last element of units, so the terminating zero is compared too.
    EXPECT_TRUE(std::equal(units.begin(), units.end(), made[i].Get()));
    EXPECT_TRUE(made[i].IsEqual(CPOSUnicodeString(units.data()).Container()));
    if (i > 0) {
      EXPECT_FALSE(made[i].IsEqual(made[i - 1].Container()));
    }
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ScalarObjectsTest, BinaryDataEqualsByTypeNameSizeAndBytes) {
  struct Case {
    const char* typeA;
    std::string bytesA;
    const char* typeB;
    std::string bytesB;
    bool equal;
  };
  // The last case has a zero byte in the middle, with its length given explicitly, so bytes must
  // be compared by size and not as text.
  const Case cases[] = {
      {"png", "abc", "png", "abc", true},
      {"png", "abc", "gif", "abc", false},
      {"png", "abc", "png", "ab", false},
      {"png", "abc", "png", "abd", false},
      {"png", std::string("a\0c", 3), "png", std::string("a\0c", 3), true},
  };
  for (const Case& c : cases) {
    const CPOSBinData a(c.typeA, c.bytesA.data(),
                        static_cast<uint32_t>(c.bytesA.size()));
    const CPOSBinData b(c.typeB, c.bytesB.data(),
                        static_cast<uint32_t>(c.bytesB.size()));
    EXPECT_EQ(a.IsEqual(b.Container()), c.equal) << c.typeB << " " << c.bytesB;
    EXPECT_EQ(
        std::string(static_cast<const char*>(a.GetBinData()), a.GetSize()),
        c.bytesA);
    EXPECT_NE(a.GetBinData(), c.bytesA.data());
    EXPECT_STREQ(a.GetTypeName(), c.typeA);
  }
}

int g_releases = 0;
void QEV_CALL CountRelease(void* pointer) {
  EXPECT_EQ(pointer, &g_releases);
  ++g_releases;
}

TEST_F(ScalarObjectsTest, RawPointersReleaseOnceAndAreAllEqual) {
  // The procedures are fetched directly because the test supplies its own release callback and
  // reads it back.
  const auto newPointer = Published<POSRawPointerNewPOSRawPointerProc>(
      POS_RAW_POINTER_INTERFACE, "NewPOSRawPointer",
      "POSRawPointerNewPOSRawPointerProc");
  const auto getRelease = Published<POSRawPointerGetReleaseProcProc>(
      POS_RAW_POINTER_INTERFACE, "GetReleaseProc",
      "POSRawPointerGetReleaseProcProc");
  g_releases = 0;
  {
    const CPOSRawPointer pointer(
        CPOSObject(newPointer(&g_releases, CountRelease)));
    const CPOSRawPointer other(CPOSObject(newPointer(nullptr, nullptr)));
    EXPECT_EQ(pointer.GetRawPointer(), &g_releases);
    EXPECT_EQ(getRelease(pointer.Container()), &CountRelease);
    // Two raw pointers are equal whatever they point to; here one is a real address and the other
    // null.
    EXPECT_TRUE(pointer.IsEqual(other.Container()));
    EXPECT_FALSE(pointer.IsEqual(CPOSNumber(0.0).Container()));
    const CPOSArray array;
    // The clone, the array slots and the object reference all stand for one pointer, so the
    // callback must wait until the last of them is gone and then run once.
    array.Append(pointer.Clone());
    array.Append(pointer);
    const CPOSQEVObjRef reference(pointer);
    EXPECT_EQ(g_releases, 0);
  }
  EXPECT_EQ(g_releases, 1);
}

std::vector<int> g_releaseOrder;
void QEV_CALL RecordRelease(void* pointer) {
  g_releaseOrder.push_back(*static_cast<int*>(pointer));
}

// Releasing a structure releases the raw pointers inside it one after
// another, the innermost structures' last: the order in which the nested
// destructions wait for the running one.
TEST_F(ScalarObjectsTest, RawPointersInStructuresReleaseInQueueOrder) {
  const auto newPointer = Published<POSRawPointerNewPOSRawPointerProc>(
      POS_RAW_POINTER_INTERFACE, "NewPOSRawPointer",
      "POSRawPointerNewPOSRawPointerProc");
  // Each id equals its index plus one, so the recorded numbers can be read straight from the calls
  // to pointer(1) to pointer(5).
  static int ids[] = {1, 2, 3, 4, 5};
  const auto pointer = [&](int i) {
    return CPOSObject(newPointer(&ids[i - 1], RecordRelease));
  };
  g_releaseOrder.clear();
  {
    // Declared first and therefore destroyed last. It still holds inner and dict when their own
    // handles go, so nothing is released until outer itself goes.
    const CPOSArray outer;
    outer.Append(pointer(1));
    outer.Append(CPOSString("leaf"));
    const CPOSArray inner;
    inner.Append(pointer(2));
    inner.Append(CPOSNumber(1.0));
    inner.Append(pointer(3));
    outer.Append(inner);
    const CPOSDict dict;
    dict.Put("a", pointer(4));
    dict.Put("b", CPOSNumber(2.0));
    outer.Append(dict);
    outer.Append(pointer(5));
  }
  // Insertion order read backwards, with the dictionary's 4 and the inner array's 3 and 2 between
  // the outer array's own 5 and 1.
  EXPECT_EQ(g_releaseOrder, (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_EQ(broker().live().containers, 0);
}

TEST_F(ScalarObjectsTest, NullTextsAreRefused) {
  const auto newString = Published<POSStringNewPOSStringProc>(
      POS_STRING_INTERFACE, "NewPOSString", "POSStringNewPOSStringProc");
  const auto newUnicode = Published<POSUnicodeStringNewPOSUnicodeStringProc>(
      POS_UNICODE_STRING_INTERFACE, "NewPOSUnicodeString",
      "POSUnicodeStringNewPOSUnicodeStringProc");
  const auto newBinData = Published<POSBinDataNewPOSBinDataProc>(
      POS_BIN_DATA_INTERFACE, "NewPOSBinData", "POSBinDataNewPOSBinDataProc");
  EXPECT_EQ(newString(nullptr), nullptr);
  EXPECT_EQ(newUnicode(nullptr), nullptr);
  EXPECT_EQ(newBinData(nullptr, "", 0), nullptr);
  EXPECT_EQ(newBinData("type", nullptr, 1), nullptr);
  // One report for each of the four refused calls, the null bytes with a size of 1 among them.
  EXPECT_EQ(TakeReports(), std::vector<std::string>(4, "invalid argument"));
  const qevhost::ContainerRef empty(newBinData("type", nullptr, 0));
  // Null bytes with a size of zero may be accepted or refused, but a refusal must not go
  // unreported.
  EXPECT_TRUE(static_cast<bool>(empty) || !TakeReports().empty());
}

}  // namespace
