#include <cmath>
#include <cstdint>
#include <string>

#include "qev/pos.h"
#include "streamer/streamer_fixture.h"

namespace {

using TypeAWriterTest = StreamerTest;

TEST_F(TypeAWriterTest, WritesEveryKindByteForByte) {
  const struct {
    CPOSObject object;
    const char* body;
  } kCases[] = {
      {Dict({{"a", Num(1)}, {"b", Arr({Str("x"), Num(2)})}}),
       "<\n\t\"a\" #1 \n\t\"b\" [\n\t\t\"x\"\n\t\t#2 \n\t]\n>"},
      {Bin("img", std::string("\x01\x02\xff", 3)),
       "{\"img\" #3  \n\t0102FF\n}"},
      {Bin("t", ""), "{\"t\" #0  \n}"},
      {Arr({}), "[\n]"},
      {Dict({}), "<\n>"},
      {Arr({Dict({})}), "[\n\t<\n\t>\n]"},
      {Arr({Bin("t", "\x10")}), "[\n\t{\"t\" #1  \n\t\t10\n\t}\n]"},
      {Num(0), "#0 "},
      {Num(3), "#3 "},
      {Num(123.0), "#123 "},
      {Num(-2.5), "#-2.5 "},
      {Num(0.1), "#0.10000000000000000555111512312578 "},
      {Num(1e-5), "#1.0000000000000000818030539140313e-05 "},
      {Str(""), "\"\""},
      {Str("\t\"\\"), "\"\\t\\\"\\\\\""},
      {Str("\n\r"), "\"\\n\\r\""},
      {Str("\x01\x7f\xe9 ~"), "\"\\001\\177\\351 ~\""},
      {Str("]>}`#$"), "\"]>}`#$\""},
      {Uni({0x00E9, 0x4E2D}), "`00e94E2d`"},
      {Uni({}), "``"},
      {Dict({{"\"q\"", Str("v")}, {"]", Arr({Str(">")})}}),
       "<\n\t\"\\\"q\\\"\" \"v\"\n\t\"]\" [\n\t\t\">\"\n\t]\n>"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WriteBody(c.object), c.body);
  }
}

TEST_F(TypeAWriterTest, WritesFortyBinDataBytesPerLine) {
  const struct {
    size_t size;
    std::string lines;
  } kCases[] = {
      {40, "\n\t" + std::string(80, 'A')},
      {41, "\n\t" + std::string(80, 'A') + "\n\tAA"},
      {81, "\n\t" + std::string(80, 'A') + "\n\t" + std::string(80, 'A') +
               "\n\tAA"},
  };
  for (const auto& c : kCases) {
    std::string expected =
        "{\"t\" #" + std::to_string(c.size) + "  " + c.lines + "\n}";
    EXPECT_EQ(WriteBody(Bin("t", std::string(c.size, '\xaa'))), expected);
  }
}

TEST_F(TypeAWriterTest, VersionNameSelectsTheFormatAndHeader) {
  for (const char* version :
       {static_cast<const char*>(nullptr), "POSStreamerTypeA_Version1.0"}) {
    bool ok = false;
    EXPECT_EQ(Write(Num(1), &ok, version), std::string(kHeader) + "#1 ");
    EXPECT_TRUE(ok);
  }
  for (const char* version :
       {"posstreamertypea_version1.0", "POSStreamerTypeA_Version1.0 ", ""}) {
    bool ok = true;
    EXPECT_EQ(Write(Num(1), &ok, version), "") << version;
    EXPECT_FALSE(ok);
    EXPECT_EQ(TakeLastReport(),
              "StreamerBase::LookupStreamer unrecognized version");
  }
}

TEST_F(TypeAWriterTest, RawPointersAreWrittenInHexadecimal) {
  auto new_raw_pointer = Published<POSRawPointerNewPOSRawPointerProc>(
      POS_RAW_POINTER_INTERFACE, "NewPOSRawPointer",
      "POSRawPointerNewPOSRawPointerProc");
  ASSERT_NE(new_raw_pointer, nullptr);
  CPOSObject pointer(
      new_raw_pointer(reinterpret_cast<void*>(uintptr_t{0xBEEF}), nullptr));
  EXPECT_EQ(WriteBody(Arr({pointer})), "[\n\t$0000BEEF \n]");
}

TEST_F(TypeAWriterTest, InfiniteAndNaNNumbersFailKeepingWhatWasWritten) {
  for (double value : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    bool ok = true;
    std::string bytes = Write(Arr({Num(1), Num(value)}), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TakeLastReport(), "cannot stream an infinite or NaN number");
    EXPECT_EQ(bytes, std::string(kHeader) + "[\n\t#1 \n\t#");
  }
}

TEST_F(TypeAWriterTest, OutputReachesTheStreamInBlocksOf512Bytes) {
  std::string text(2000, 'x');
  std::string body = WriteBody(Arr({Str(text.c_str()), Str(text.c_str())}));
  EXPECT_EQ(body, "[\n\t\"" + text + "\"\n\t\"" + text + "\"\n]");
}

// The writer asks the number kind test that the broker answers now: one
// that a host put in place of the module's decides for numbers inside
// arrays and dictionaries too.
TEST_F(TypeAWriterTest, AReplacedNumberKindTestDecidesForEveryNumber) {
  const auto new_number = broker().Find<POSNumberNewPOSNumberProc>(
      POS_NUMBER_INTERFACE, "NewPOSNumber", "POSNumberNewPOSNumberProc");
  const auto get = broker().Find<POSNumberGetProc>(
      POS_NUMBER_INTERFACE, "Get", "POSNumberGetProc");
  const CPOSObject kCases[] = {Arr({Num(1)}), Dict({{"k", Num(2)}})};
  broker().Unregister(POS_NUMBER_INTERFACE);
  broker().Register(POS_NUMBER_INTERFACE, "NewPOSNumber",
                    "POSNumberNewPOSNumberProc", new_number);
  broker().Register(POS_NUMBER_INTERFACE, "IsPOSNumber",
                    "POSNumberIsPOSNumberProc",
                    +[](QEVContainer) -> int32_t { return 0; });
  broker().Register(POS_NUMBER_INTERFACE, "Get", "POSNumberGetProc", get);
  for (const CPOSObject& object : kCases) {
    bool ok = true;
    Write(object, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TakeLastReport(), "Cannot determine writing params");
  }
}

}  // namespace
