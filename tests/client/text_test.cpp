// CreateFromText: objects from text, and syntax errors with their line,
// column and reason.
#include <string>

#include "client/client_test.h"

namespace {

using namespace qev::client;

// The tests turn text into objects without a stream or a schema.
class TextTest : public ClientTest {};

// Parentheses let a string hold a space, and backticks enclose UTF-16 units of four hexadecimal
// digits, so 0041 is "A". The final count shows that the handle which as<Dict>() narrowed has let
// go of its reference.
TEST_F(TextTest, TextBecomesObjects) {
  Dict dict = CreateFromText("< a 1 b (x y) c [ `0041` w ] >").as<Dict>();
  EXPECT_EQ(dict.Get("a").number(), 1.0);
  EXPECT_EQ(dict.Get("b").string(), "x y");
  EXPECT_EQ(dict.Find("c[0]").unicode(), u"A");
  EXPECT_EQ(qevhost::RefCount(dict.get()), 1);
}

TEST_F(TextTest, SyntaxErrorsSayWhereAndWhy) {
  // Lines and columns count from 1. The column often lies just past the offending token: in "[ 1
  // >" the '>' is the fifth character and the error is at column 6. An unexpected character such
  // as '#' is reported at its own column, 3.
  struct Case {
    const char* text;
    size_t line;
    size_t column;
    const char* reason;
  };
  // Each is one over its limit. The word fills columns 3 to 103, so its error is at 104; the
  // bracket that goes too deep is the 1001st character.
  const std::string deep = std::string(1001, '[') + std::string(1001, ']');
  const std::string long_word = "[ " + std::string(101, 'w') + " ]";
  const Case cases[] = {
      {"", 1, 1, "end of input where a value was expected"},
      {"  \n\t", 2, 2, "end of input where a value was expected"},
      {"<\n  a [1 2\n", 3, 1,
       "end of input: the '[' at line 2, column 5 is not closed (2 brackets "
       "open)"},
      {"< a\n  (unclosed", 2, 12,
       "unterminated string: the '(' at line 2, column 3 has no ')'"},
      {"[ `00", 1, 6,
       "unterminated Unicode string: the '`' at line 1, column 3 has no "
       "closing '`'"},
      {"< key >", 1, 8, "unexpected '>': the key 'key' has no value"},
      {"[ 1 >", 1, 6, "unexpected '>' inside the '[' at line 1, column 1"},
      {"]", 1, 2, "unexpected ']'"},
      {"< 1 2 >", 1, 4,
       "a dictionary key must be a word or a parenthesised string"},
      {"[ 1 ]\n x", 2, 2, "unexpected characters after the value"},
      {"[ # ]", 1, 3, "unexpected character '#'"},
      {"[ \x01 ]", 1, 3, "unexpected byte 0x01"},
      {"[ `004` ]", 1, 8,
       "a Unicode string must be groups of four hexadecimal digits"},
      {long_word.c_str(), 1, 104, "a word longer than 100 characters"},
      {deep.c_str(), 1, 1001, "nesting deeper than 1000 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      CreateFromText(c.text);
      ADD_FAILURE() << "no syntax error";
    } catch (const SyntaxError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(error.column(), c.column);
      EXPECT_EQ(error.reason(), c.reason);
      EXPECT_EQ(error.procedure(), "POSObjectStatics::CreateFromText");
    }
  }
}

TEST_F(TextTest, TheErrorCarriesItsLineAndAMessage) {
  try {
    CreateFromText("<\r\n  a 1\r\n  b >\r\n");
    FAIL();
  } catch (const SyntaxError& error) {
    EXPECT_EQ(error.offset(), 15u);
    EXPECT_EQ(error.source_line(), "  b >");
    EXPECT_EQ(error.message(),
              "syntax error at line 3, column 6: unexpected '>': the key 'b' "
              "has no value");
  }
}

TEST_F(TextTest, AZeroByteEndsNoTextSilently) {
  try {
    // The length is given because a std::string made from the bare literal would stop at the zero,
    // which is at offset 4.
    CreateFromText(std::string("[ 1 \0 2 ]", 9));
    FAIL();
  } catch (const SyntaxError& error) {
    EXPECT_EQ(error.offset(), 4u);
    EXPECT_EQ(error.reason(), "a zero byte inside the text");
  }
}

}  // namespace
