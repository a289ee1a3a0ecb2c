/*
 * Pins down the exact bytes the writer produces for each kind of object, and what is left in the
 * stream when it fails. Most tests compare the output of Write or WriteBody with literal text. The
 * last one exchanges procedures in the broker and has to put them back, because its later rows
 * write with the same module.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "qev/pos.h"
#include "streamer/streamer_fixture.h"

namespace {

using TypeAWriterTest = StreamerTest;

TEST_F(TypeAWriterTest, WritesEveryKindByteForByte) {
  // Each element or entry starts on a new line with one tab per level, while a key and its value
  // share a line. A number is followed by a space, so the count of binary data shows two before
  // the line feed. Binary bytes use capital hex digits; a Unicode unit has its high byte in
  // capitals and its low byte in small letters, so 0x4E2D becomes 4E2d. Other bytes outside
  // printable ASCII become three octal digits: 0xE9 is 233, written as \351.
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
  // A line holds 40 bytes as 80 digits. The line feed comes before each line and not after it, so
  // exactly 40 bytes leave no empty second line, while 41 put a single byte on it.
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
  // A null version selects the default, so both rows must give identical bytes.
  for (const char* version :
       {static_cast<const char*>(nullptr), "POSStreamerTypeA_Version1.0"}) {
    bool ok = false;
    EXPECT_EQ(Write(Num(1), &ok, version), std::string(kHeader) + "#1 ");
    EXPECT_TRUE(ok);
  }
  // The name must match exactly, in case and length, and an empty name is not taken as the
  // default. The check comes before the header, so nothing at all is written.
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
  // The address is only a value to print, padded to eight digits, and points to no object.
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
    // The number sign is already out when the value is refused, so the output stops right behind
    // it, without closing the array.
    EXPECT_EQ(bytes, std::string(kHeader) + "[\n\t#1 \n\t#");
  }
}

TEST_F(TypeAWriterTest, OutputReachesTheStreamInBlocksOf512Bytes) {
  // With its header the output has 4039 bytes, nearly eight times 512, and each string alone spans
  // several blocks. Comparing the whole text shows that no byte is lost or repeated where blocks
  // meet.
  std::string text(2000, 'x');
  std::string body = WriteBody(Arr({Str(text.c_str()), Str(text.c_str())}));
  EXPECT_EQ(body, "[\n\t\"" + text + "\"\n\t\"" + text + "\"\n]");
}

// The rows of an interface, to register again.
struct InterfaceRows {
  const char* iface;
  std::vector<std::pair<const char*, const char*>> rows;  // method, type
};
// Turns one row of a method table into a pair of strings; the third argument is not needed. The
// trailing comma lets the expanded rows stand in a braced list.
#define QEV_TEST_ROW(method, procType, ctype) {#method, procType},

// Registers the rows of `interface` again as the broker answers them now,
// with `proc` in place of `method`; answers the procedure replaced.
QEVProc RegisterAgain(qevhost::Broker& broker, const InterfaceRows& interface,
                      const char* method, QEVProc proc) {
  // The procedures must be collected before Unregister, since the broker could not answer them
  // afterwards.
  std::vector<QEVProc> procs;
  for (const auto& [name, type] : interface.rows) {
    procs.push_back(broker.FindProc(interface.iface, name, type));
  }
  broker.Unregister(interface.iface);
  QEVProc replaced = nullptr;
  for (size_t i = 0; i < procs.size(); ++i) {
    const auto& [name, type] = interface.rows[i];
    // The swap takes out the old procedure and leaves null in its place. That null marks the row
    // which gets `proc` below, which presumes that the lookups found a procedure for each other
    // row.
    if (std::strcmp(name, method) == 0) std::swap(replaced, procs[i]);
    broker.Register(interface.iface, name, type,
                    procs[i] != nullptr ? procs[i] : proc);
  }
  return replaced;
}

// The writer asks the kind test that the broker answers now: one that a host
// put in place of the module's decides for the module's own objects too, at
// the top and inside arrays and dictionaries.
TEST_F(TypeAWriterTest, AReplacedKindTestDecides) {
  const InterfaceRows kNumber{POS_NUMBER_INTERFACE,
                              {POS_NUMBER_METHODS(QEV_TEST_ROW)}};
  const InterfaceRows kString{POS_STRING_INTERFACE,
                              {POS_STRING_METHODS(QEV_TEST_ROW)}};
  const InterfaceRows kArray{POS_ARRAY_INTERFACE,
                             {POS_ARRAY_METHODS(QEV_TEST_ROW)}};
  const InterfaceRows kDict{POS_DICT_INTERFACE,
                            {POS_DICT_METHODS(QEV_TEST_ROW)}};
  const struct {
    // A reference, so several rows share one table; the tables above must outlive this array.
    const InterfaceRows& interface;
    const char* kind_test;
    CPOSObject object;
  } kCases[] = {
      {kNumber, "IsPOSNumber", Num(1)},
      {kNumber, "IsPOSNumber", Arr({Num(1)})},
      {kNumber, "IsPOSNumber", Dict({{"k", Num(2)}})},
      {kString, "IsPOSString", Str("s")},
      {kString, "IsPOSString", Arr({Str("s")})},
      {kArray, "IsPOSArray", Arr({})},
      {kDict, "IsPOSDict", Dict({})},
  };
  // The plus sign turns the lambda, which captures nothing, into a function pointer that can be
  // cast. It answers 0, that is no, for whatever container it is asked about.
  const QEVProc never =
      reinterpret_cast<QEVProc>(+[](QEVContainer) -> int32_t { return 0; });
  for (const auto& c : kCases) {
    // Keeps the module's own procedure for putting it back; without that the next rows would fail
    // for the wrong reason.
    const QEVProc own =
        RegisterAgain(broker(), c.interface, c.kind_test, never);
    bool ok = true;
    Write(c.object, &ok);
    EXPECT_FALSE(ok) << c.kind_test;
    EXPECT_EQ(TakeLastReport(), "Cannot determine writing params");
    RegisterAgain(broker(), c.interface, c.kind_test, own);
    // The same object is written again after the restoration, which shows that the replaced test
    // alone caused the failure.
    EXPECT_EQ(Write(c.object, &ok).empty(), false);
    EXPECT_TRUE(ok) << c.kind_test;
  }
}

}  // namespace
