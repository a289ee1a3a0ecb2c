// The create-from-text syntax: values, syntax errors with their positions,
// token and nesting limits, and the schema of schemas as a typical text.
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "pos/pos_test.h"
#include "qev/pos.h"
#include "qevhost/handles.h"
#include "validator/schema_of_schemas.h"

namespace {

class CreateFromTextTest : public PosTest {
 protected:
  // The object the procedure makes of `text`, or null; `offset` receives
  // the error position as an offset into `text`, -1 when none was set.
  QEVContainer Create(const char* text, long* offset) {
    const char* position = text + 1;  // must be reset by the procedure
    const QEVContainer object = Published<POSObjectCreateFromTextProc>(
        POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc")(
        text, &position);
    *offset = position == nullptr ? -1 : position - text;
    return object;
  }
};

TEST_F(CreateFromTextTest, ValuesOfEveryKind) {
  struct Case {
    const char* text;
    const char* object;
  };
  const Case cases[] = {
      {"<>", "<>"},
      {"[]", "[]"},
      {"< a 1 b (x y) >", "<a:1 b:'x y'>"},
      {"<a(b)>", "<a:'b'>"},
      {"<a 1 a 2>", "<a:2>"},
      {"< (k y) 1 () 2 >", "<:2 k y:1>"},
      {"\t[1 2]\r\n ", "[1 2]"},
      {"[1-2]", "[1 -2]"},
      {"[1e5]", "[1 'e5']"},
      {"[1abc]", "[1 'abc']"},
      {"[<a[]>[<>]]", "[<a:[]> [<>]]"},
      {"true", "'true'"},
      {"_x9 ", "'_x9'"},
      {"(a\\)b)", "'a)b'"},
      {"(\\n)", "'n'"},
      {"(\\\\)", "'\\'"},
      {"(a(b)", "'a(b'"},
      {"()", "''"},
      {"( <[1]> )", "' <[1]> '"},
      {"-.5", "-0.5"},
      {"+", "0"},
      {"-", "0"},
      {".", "0"},
      {"1.2.3", "1.2"},
      {"..5", "0"},
      {"5.", "5"},
      {"007", "7"},
      {"+3.25", "3.25"},
      {"`0041`", "u'0041'"},
      {"``", "u''"},
      {"`00410042`", "u'00410042'"},
      {"`abCDffFF`", "u'ABCDFFFF'"},
      {"`0041000000420043`", "u'0041'"},
  };
  for (const Case& c : cases) {
    long offset = 0;
    const QEVContainer object = Create(c.text, &offset);
    EXPECT_EQ(offset, -1) << c.text;
    EXPECT_EQ(object == nullptr ? "null" : Describe(CPOSObject(object)),
              c.object)
        << c.text;
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(CreateFromTextTest, SyntaxErrorsAnswerNullAndThePosition) {
  struct Case {
    const char* text;
    long offset;
  };
  const Case cases[] = {
      // The text ends where a value or member is expected.
      {"", 0},
      {" \t\r\n", 4},
      {"<", 1},
      {"[1 2", 4},
      {"<a", 2},
      {"<a 1", 4},
      // A closing bracket where it does not belong: just after it.
      {">", 1},
      {"]", 1},
      {"< a >", 5},
      {"[ 1 >", 5},
      {"< a ] >", 5},
      {"< ] >", 3},
      {"<a ]>", 4},
      // A key that is no string: just after the key.
      {"< 1 2 >", 3},
      {"< [1] 2 >", 5},
      {"< `0041` 2 >", 8},
      // A character that begins no value: on it.
      {"@", 0},
      {"[1 @]", 3},
      {"<a @>", 3},
      {"\v1", 0},
      {"\f", 0},
      {"\x80", 0},
      // Anything after the value: on its first character.
      {"[1 2] x", 6},
      {"1abc", 1},
      {"<> <>", 3},
      {"[1]]", 3},
      // Unterminated strings: at the terminating zero.
      {"(abc", 4},
      {"(ab\\", 4},
      {"(ab\\)", 5},
      {"`0041", 5},
      // Malformed Unicode strings: just after the string.
      {"`004`", 5},
      {"`00g1`", 6},
      {"` 041`", 6},
  };
  for (const Case& c : cases) {
    long offset = 0;
    EXPECT_EQ(Create(c.text, &offset), nullptr) << c.text;
    EXPECT_EQ(offset, c.offset) << c.text;
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(CreateFromTextTest, TokenLimits) {
  struct Case {
    std::string text;
    long offset;  // -1: accepted
  };
  const std::string word100(100, 'w'), digits100(100, '7');
  const std::string escapes50 = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\\)";
    return s;
  }();
  const std::string units100 = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "0041";
    return s;
  }();
  const Case cases[] = {
      {word100, -1},
      {word100 + "w", 101},
      {"(" + word100 + ")", -1},
      {"(" + word100 + "w)", 103},
      {"(" + escapes50 + ")", -1},
      {"(" + escapes50 + "x)", 103},
      {"<" + word100 + " 1>", -1},
      {"<" + word100 + "w 1>", 102},
      {digits100, -1},
      {digits100 + "7", 101},
      {"-" + digits100.substr(1), -1},
      {"[" + digits100 + "7]", 102},
      {"`" + units100 + "`", -1},
      {"`" + units100 + "0`", 403},
      {"`" + units100 + "0041`", 406},
  };
  for (const Case& c : cases) {
    long offset = 0;
    const QEVContainer object = Create(c.text.c_str(), &offset);
    EXPECT_EQ(object == nullptr, c.offset != -1) << c.text;
    EXPECT_EQ(offset, c.offset) << c.text;
    const CPOSObject hold =
        object == nullptr ? CPOSObject() : CPOSObject(object);
  }
  EXPECT_EQ(
      CPOSString(CPOSObject::CreateFromText(("(" + escapes50 + ")").c_str()))
          .Get(),
      std::string(50, ')'));
  EXPECT_EQ(CPOSUnicodeString(
                CPOSObject::CreateFromText(("`" + units100 + "`").c_str()))
                .Length(),
            100u);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(CreateFromTextTest, NullTextAndNoPositionArgument) {
  const auto create = Published<POSObjectCreateFromTextProc>(
      POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
  const char* position = "untouched";
  EXPECT_EQ(create(nullptr, &position), nullptr);
  EXPECT_EQ(position, nullptr);
  EXPECT_EQ(create("[", nullptr), nullptr);
  const CPOSObject object(create("[1]", nullptr));
  EXPECT_EQ(Describe(object), "[1]");
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(CreateFromTextTest, HandleRoutineRaisesUnlessQuiet) {
  const char* position = nullptr;
  EXPECT_TRUE(CPOSObject::CreateFromText("[1 >", &position, kQuiet).IsEmpty());
  EXPECT_STREQ(position, "");
  try {
    CPOSObject::CreateFromText("[1 >");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "CreateFromText failed");
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(CreateFromTextTest, SchemaOfSchemasParsesIntoItsDefinitions) {
  const CPOSDict schema(Parse(NPOSValidatorImpl::kSchemaOfSchemas));
  std::vector<std::string> types;
  for (CPOSDictIterator it(schema); !it.IsDone(); it.Next()) {
    types.push_back(it.CurKey());
    EXPECT_FALSE(
        schema.GetDict(qevhost::Atom(it.CurKey()).get(), kQuiet).IsEmpty())
        << it.CurKey();
  }
  EXPECT_EQ(types.size(), 29u);
  EXPECT_EQ(Describe(schema.Get("ArrayDefn")),
            "<category:'union' set:['HomoArrayDefn' 'HeteroArrayDefn']>");
  EXPECT_EQ(Describe(schema.Get("IntDefn")),
            "<category:'dict' optional:<max:'int' maxexcl:'int' min:'int' "
            "minexcl:'int'> required:<category:'kInt'>>");
}

// Keys are kept as atoms for the rest of a parse, up to a limit: keys met
// again in later dictionaries, keys past the limit, and keys repeated past
// it all give the dictionaries they would alone.
TEST_F(CreateFromTextTest, KeysMetAgainAndKeysPastTheCacheLimit) {
  EXPECT_EQ(Describe(Parse("[<a 1 b 2> <b 3 a 4> <(a) <a 5>> <(b) 6 b 7>]")),
            "[<a:1 b:2> <a:4 b:3> <a:<a:5>> <b:7>]");
  constexpr int kKeys = 5000;
  std::string text = "<";
  for (int i = 0; i < kKeys; ++i) {
    text += " k" + std::to_string(i) + " " + std::to_string(i);
  }
  // Repeated past the limit and before it.
  text += " k4500 (again) (k7) (again) >";
  const CPOSDict dict(Parse(text.c_str()));
  int entries = 0;
  for (CPOSDictIterator it(dict); !it.IsDone(); it.Next()) ++entries;
  EXPECT_EQ(entries, kKeys);
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = "k" + std::to_string(i);
    const CPOSObject value = dict.Get(key.c_str(), kQuiet);
    if (i == 7 || i == 4500) {
      EXPECT_EQ(Describe(value), "'again'") << key;
    } else {
      EXPECT_EQ(Describe(value), std::to_string(i)) << key;
    }
  }
  EXPECT_TRUE(TakeReports().empty());
}

// Numbers are the doubles nearest to their decimals, whether they fit the
// exact short path (up to 19 digits, an integer of at most 2^53, at most 22
// decimals) or not: on both sides of each edge they equal what from_chars
// reads.
TEST_F(CreateFromTextTest, NumbersAtTheEdgesOfTheExactPath) {
  const std::string ones19(19, '1'), ones20(20, '1'), zeros22(22, '0');
  const std::string cases[] = {
      "0",
      "-0",
      "-0.0",
      "+0.000",
      "7",
      "-7.5",
      "123.4567891",
      "-999.9999999",
      "900719925474099.2",
      "9007199254740992",
      "9007199254740993",
      "9007199254740995",
      "-9007199254740993",
      "0.9007199254740993",
      "18014398509481985",
      ones19,
      ones20,
      "0." + ones19,
      "0." + ones20,
      "1." + zeros22,
      "1." + zeros22 + "1",
      "0.0000000000000000000001",
      "0.00000000000000000000001",
      "0000000000000000000000001.5",
      "3.14159265358979323846264338327950288",
      "0.1",
      "0.3",
      "2.2250738585072014",
      "4503599627370497.5",
      "1" + std::string(99, '0'),
  };
  for (const std::string& text : cases) {
    const char* first = text[0] == '+' ? text.c_str() + 1 : text.c_str();
    double expected = 0.0;
    std::from_chars(first, text.c_str() + text.size(), expected,
                    std::chars_format::fixed);
    const CPOSNumber number(Parse(text.c_str()));
    const double value = number.Get();
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << text << ": " << value << " against " << expected;
  }
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
