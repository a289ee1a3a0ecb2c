/*
 * Feeds hand-made streams to the reader and checks the resulting object or the reported error.
 * Many inputs go through ReadBack, which writes the object again, so the expected texts have the
 * writer's layout and not that of the input. Further tests vary text lengths around 256 bytes and
 * the header, and follow the stream position after Deserialize, on which reading several objects
 * from one stream depends.
 */
#include <string>

#include "streamer/streamer_fixture.h"

namespace {

class TypeAReaderTest : public StreamerTest {
 protected:
  // Reads `body` after a header; the result written again (its body), or
  // "error: " and the report when reading failed.
  std::string ReadBack(const std::string& body) {
    // An empty object means failure. Taking the report also clears it, so the next row sees only
    // its own.
    CPOSObject object = Read(kHeader + body);
    if (object.IsEmpty()) return "error: " + TakeLastReport();
    return WriteBody(object);
  }
};

TEST_F(TypeAReaderTest, AcceptsFreeLayoutAndChecksContent) {
  // Each digit of an octal escape counts as its character code minus 48. In \18A the last digit is
  // 65 - 48 = 17, giving 64 + 64 + 17 = 145, written as \221; in \1 ! the digits are 1, -16 and
  // -15, giving 64 - 128 - 15 = -79, which is 177 modulo 256, written as \261. A number must be
  // followed by whitespace, hence the error for #1#2, and its text may have 62 characters but not
  // 63. A zero byte or unit ends the string it occurs in.
  const struct {
    // A std::string and not a pointer, because some rows are computed and the last one consists of
    // a single zero byte, which a C string would lose.
    std::string body;
    std::string result;  // the object written again, or the error
  } kCases[] = {
      // Layout between objects is free.
      {"[#1 #2 ]", "[\n\t#1 \n\t#2 \n]"},
      {"[\"a\"\"b\"]", "[\n\t\"a\"\n\t\"b\"\n]"},
      {"<\"k\"#1 >", "<\n\t\"k\" #1 \n>"},
      {"  \n\t[ \r\n#1\n]", "[\n\t#1 \n]"},
      {"#1\n", "#1 "},
      {"#+5 ", "#5 "},
      {"#1e3 ", "#1000 "},
      {"#-.5 ", "#-0.5 "},
      {"#1e-400 ", "#0 "},
      {"#1e ", "#1 "},
      {"#1-2 ", "#1 "},
      {"#. ", "#0 "},
      {"#" + std::string(62, '1') + " ",
       "#1.1111111111111111183078255614582e+61 "},
      // Strings: whitespace collapses, escapes are unescaped.
      {"\"a\tb\nc\rd\"", "\"a b c d\""},
      {"\"\\101\"", "\"A\""},
      {"\"\\777\\t\\n\\\\\\\"\"", "\"\\377\\t\\n\\\\\\\"\""},
      {"\"a\\000b\"", "\"a\""},
      // Octal escapes are computed modulo 256 whatever their digits.
      {"\"\\18A\"", "\"\\221\""},
      {"\"\\1 !\"", "\"\\261\""},
      {"`00e94E2D`", "`00e94E2d`"},
      {"`0041000000420043`", "`0041`"},
      {"``", "``"},
      {"{\"t\" #2  01 0 2}", "{\"t\" #2  \n\t0102\n}"},
      {"{\"t\"#0 }", "{\"t\" #0  \n}"},
      {"{ \"t\" #1 \n\t\tf\nf \n }", "{\"t\" #1  \n\tFF\n}"},
      // Errors.
      {"[#1#2 ]", "error: malformed number"},
      {"#1\\ 2 ", "error: malformed number"},
      {"# ", "error: malformed number"},
      {"#1e999 ", "error: malformed number"},
      {"#" + std::string(63, '1') + " ", "error: malformed number"},
      {"\"\\q\"", "error: Unexpected escape sequence"},
      {"[#1 \\]", "error: Cannot determine streaming params"},
      {"?", "error: Cannot determine streaming params"},
      {"\\000", "error: Cannot determine streaming params"},
      {"`00e`", "error: malformed Unicode string"},
      {"`00g9`", "error: malformed Unicode string"},
      {"`00 e9`", "error: malformed Unicode string"},
      {"{\"t\" #2  01}", "error: GetChars ran out of input"},
      {"{\"t\" #1  0102}", "error: Unexpected chars after binary data"},
      {"{\"t\" #1  01\\}}", "error: Unexpected chars after binary data"},
      {"{\"t\" #1  0G}", "error: malformed binary data byte"},
      {"{}", "error: downcast from CPOSObject to CPOSString failed"},
      {"{#1 #1 00}", "error: downcast from CPOSObject to CPOSString failed"},
      {"{\"t\" \"1\" 00}",
       "error: downcast from CPOSObject to CPOSNumber failed"},
      {"{\"t\" #-1 }", "error: invalid binary data byte count"},
      {"{\"t\" #1.5 00}", "error: invalid binary data byte count"},
      {"{\"t\" #1e10 }", "error: invalid binary data byte count"},
      {"<\"k\">", "error: missing dictionary value"},
      {"<#1 #2 >", "error: downcast from CPOSObject to CPOSString failed"},
      {"$0000BEEF ",
       "error: Cannot meaningfully read in a raw pointer (write is for "
       "debugging only)"},
      {"[#1 ", "error: unexpected EOF"},
      {"\"abc", "error: unexpected EOF"},
      {"\"\\0", "error: unexpected EOF"},
      {"", "error: unexpected EOF"},
      {std::string(1, '\0'),
       "error: POSObjectStreamerImpl::Deserialize failure"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReadBack(c.body), c.result) << c.body;
  }
}

// Texts of strings, dictionary keys and binary-data type names on either
// side of the length up to which the reader keeps a text on the stack (256
// bytes), with escapes and collapsed whitespace at that length.
TEST_F(TypeAReaderTest, TextsOfEveryLengthAroundTheShortTextLimit) {
  // Thirteen lengths, from six below the limit to six above it, so the step from 256 to 257 is
  // crossed by both the plain and the escaped text.
  for (size_t length = 250; length <= 262; ++length) {
    const std::string plain(length, 'x');
    // The same length once read, with a two-byte and a four-byte escape,
    // and a tab, ending at the length.
    const std::string escaped =
        std::string(length - 3, 'y') + "\\\"" + "\\001" + "\t";
    // The last seven bytes of the body shrink to three characters: a quote, the byte 1 and a space
    // for the tab. At length 256 the body thus has 260 bytes but reads as 256 characters, so the
    // limit is met in the middle of unescaping.
    const std::string read_escaped = std::string(length - 3, 'y') + "\"\x01 ";
    const struct {
      std::string body;
      std::string text;
    } kTexts[] = {{plain, plain}, {escaped, read_escaped}};
    for (const auto& t : kTexts) {
      // The inner parentheses make a std::string first; the header and the quote are both plain
      // character arrays and could not be added to each other.
      CPOSObject string = Read(kHeader + ("\"" + t.body + "\""));
      ASSERT_FALSE(string.IsEmpty()) << TakeLastReport() << length;
      EXPECT_EQ(CPOSString(string).Get(), t.text) << length;

      // The second key is one character longer than the first, which keeps the two apart and moves
      // it across the limit one step earlier: at length 256 it has 257 characters.
      CPOSObject dict = Read(kHeader + ("<\"" + t.body + "\" #1 \"" + t.body +
                                        "!\" \"" + t.body + "\">"));
      ASSERT_FALSE(dict.IsEmpty()) << TakeLastReport() << length;
      // The temporary strings behind the c_str() pointers last until the whole expectation is
      // evaluated, so the dictionary is built from valid texts.
      EXPECT_TRUE(
          dict.IsEqual(Dict({{t.text.c_str(), Num(1)},
                             {(t.text + "!").c_str(), Str(t.text.c_str())}})
                           .Container()))
          << length;

      CPOSObject data = Read(kHeader + ("{\"" + t.body + "\" #1 AB}"));
      ASSERT_FALSE(data.IsEmpty()) << TakeLastReport() << length;
      EXPECT_TRUE(data.IsEqual(Bin(t.text.c_str(), "\xab").Container()))
          << length;
    }
  }
  // A text cut short by the end of the stream fails wherever it ends.
  for (size_t length : {255, 256, 257, 600}) {
    EXPECT_TRUE(Read(kHeader + ("<\"" + std::string(length, 'k'))).IsEmpty());
    EXPECT_EQ(TakeLastReport(), "unexpected EOF") << length;
  }
}

TEST_F(TypeAReaderTest, HeaderNamesTheVersion) {
  // Spaces before the name are skipped but a line feed is not, upper and lower case differ, and
  // only a space ends the name, so a tab becomes part of it. A stream that stops before that space
  // reports its end even when the name is complete. A name of 100000 characters gets the same
  // answer as one of 63.
  const struct {
    std::string bytes;
    const char* error;  // null: reads the number 1
  } kCases[] = {
      {std::string(kHeader) + "#1 ", nullptr},
      {"   POSStreamerTypeA_Version1.0 #1 ", nullptr},
      {"POSStreamerTypeA_Version1.0   #1 ", nullptr},
      {"\nPOSStreamerTypeA_Version1.0 #1 ",
       "StreamerBase::LookupStreamer unrecognized version"},
      {"posstreamertypea_version1.0 #1 ",
       "StreamerBase::LookupStreamer unrecognized version"},
      {"POSStreamerTypeA_Version1.0\t#1 ",
       "StreamerBase::LookupStreamer unrecognized version"},
      {std::string(63, 'x') + " #1 ",
       "StreamerBase::LookupStreamer unrecognized version"},
      {std::string(100000, 'x') + " #1 ",
       "StreamerBase::LookupStreamer unrecognized version"},
      {"", "getNextChar unexpected EOF"},
      {"    ", "getNextChar unexpected EOF"},
      {"POSStreamerTypeA_Version1.0", "getNextChar unexpected EOF"},
      {"POSStr", "getNextChar unexpected EOF"},
  };
  for (const auto& c : kCases) {
    CPOSObject object = Read(c.bytes);
    if (c.error == nullptr) {
      EXPECT_TRUE(object.IsEqual(Num(1).Container())) << c.bytes;
    } else {
      EXPECT_TRUE(object.IsEmpty()) << c.bytes;
      EXPECT_EQ(TakeLastReport(), c.error) << c.bytes;
    }
  }
}

TEST_F(TypeAReaderTest, ObjectsWrittenOneAfterAnotherReadBackOneByOne) {
  // Makes one object far longer than its neighbours, so the recorded ends are unevenly spaced.
  const std::string big(1500, 'b');
  const CPOSObject kObjects[] = {
      Dict({{"a", Num(1)}, {"b", Arr({Str("x"), Num(2)})}}),
      Num(-2.5),
      Str(big.c_str()),
      Arr({}),
  };
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  std::vector<uint32_t> ends;
  for (const CPOSObject& object : kObjects) {
    ASSERT_TRUE(Serialize(stream, object)) << TakeLastReport();
    // Each Serialize writes a header of its own, so the mark is both the end of this object and
    // the start of the next header.
    ends.push_back(stream.Mark());
  }
  ASSERT_TRUE(stream.Seek(0));
  for (size_t i = 0; i < std::size(kObjects); ++i) {
    CPOSObject object = Deserialize(stream);
    ASSERT_FALSE(object.IsEmpty()) << i << ": " << TakeLastReport();
    EXPECT_TRUE(object.IsEqual(kObjects[i].Container())) << i;
    // The reader may not leave the stream beyond the object, or the next Deserialize would begin
    // inside the following header. For the number this includes the space that ends it.
    EXPECT_EQ(stream.Mark(), ends[i]) << i;
  }
  // With all four objects consumed, the end of the stream is met while looking for a header, as
  // with an empty stream.
  EXPECT_TRUE(Deserialize(stream).IsEmpty());
  EXPECT_EQ(TakeLastReport(), "getNextChar unexpected EOF");
}

TEST_F(TypeAReaderTest, StreamStandsAfterTheClosingDelimiterOnFailureToo) {
  const std::string bytes = std::string(kHeader) + "[#1 #x ] tail";
  qevhost::StreamRef stream = MemoryStreamWith(bytes);
  EXPECT_TRUE(Deserialize(stream).IsEmpty());
  EXPECT_EQ(TakeLastReport(), "malformed number");
  // Reading fails at #x, whose text is ended by the space behind it. The position is then 35, just
  // after that space and before the closing bracket: x is at 33, counting 28 header characters and
  // five of the body.
  EXPECT_EQ(stream.Mark(), bytes.find("x ") + 2);
}

}  // namespace
