// Numbers, byte strings, Unicode strings, binary data and raw pointers.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pos/pos_test.h"
#include "qev/pos.h"
#include "qevhost/handles.h"

namespace {

using ScalarObjectsTest = PosTest;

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
    EXPECT_EQ(std::signbit(b.Get()), std::signbit(c.b));
  }
  const CPOSNumber n(nan);
  EXPECT_FALSE(n.IsEqual(n.Container()));
  EXPECT_TRUE(std::isnan(n.Get()));
}

TEST_F(ScalarObjectsTest, EqualTextsShareOneAtom) {
  const CPOSString a("text"), b("text"), other("texts"), empty("");
  EXPECT_NE(a.Container(), b.Container());
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_TRUE(a.IsEqual(b.Container()));
  EXPECT_FALSE(a.IsEqual(other.Container()));
  EXPECT_STREQ(empty.Get(), "");
  EXPECT_STREQ(CPOSString("\xC3\xA9\x7F").Get(), "\xC3\xA9\x7F");
}

TEST_F(ScalarObjectsTest, UnicodeStringsCopyUpToTheFirstZeroUnit) {
  const uint16_t withZero[] = {0, 0x41, 0x42, 0};
  const uint16_t ab[] = {0x41, 0x42, 0};
  const uint16_t abc[] = {0x41, 0x42, 0x43, 0};
  const uint16_t abAgain[] = {0x41, 0x42, 0, 0x43, 0};
  const CPOSUnicodeString empty(withZero), s(ab), longer(abc), same(abAgain);
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_EQ(empty.Get()[0], 0);
  EXPECT_EQ(s.Length(), 2u);
  EXPECT_NE(s.Get(), ab);
  EXPECT_TRUE(s.IsEqual(same.Container()));
  EXPECT_FALSE(s.IsEqual(longer.Container()));
  EXPECT_FALSE(longer.IsEqual(s.Container()));
  EXPECT_FALSE(s.IsEqual(empty.Container()));
  EXPECT_FALSE(s.IsEqual(CPOSString("AB").Container()));
}

TEST_F(ScalarObjectsTest, BinaryDataEqualsByTypeNameSizeAndBytes) {
  struct Case {
    const char* typeA;
    std::string bytesA;
    const char* typeB;
    std::string bytesB;
    bool equal;
  };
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
    EXPECT_TRUE(pointer.IsEqual(other.Container()));
    EXPECT_FALSE(pointer.IsEqual(CPOSNumber(0.0).Container()));
    const CPOSArray array;
    array.Append(pointer.Clone());
    array.Append(pointer);
    const CPOSQEVObjRef reference(pointer);
    EXPECT_EQ(g_releases, 0);
  }
  EXPECT_EQ(g_releases, 1);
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
  EXPECT_EQ(TakeReports(), std::vector<std::string>(4, "invalid argument"));
  const qevhost::ContainerRef empty(newBinData("type", nullptr, 0));
  EXPECT_TRUE(static_cast<bool>(empty) || !TakeReports().empty());
}

}  // namespace
