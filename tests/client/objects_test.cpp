// Handles of every kind: the reference each one holds, construction from
// C++ values, typed access, iteration and path lookup.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/client_test.h"
#include "qevhost/handles.h"

namespace {

using namespace qev::client;

// The base fixture's check for objects left alive runs after each test, so a lost reference fails
// a test even where no count is compared.
class ObjectsTest : public ClientTest {};

// The vector copies its elements from an initializer list, which briefly gives each object a
// second reference. Those temporaries are gone at the end of the declaration, so a count of 1 in
// the loop means that no constructor kept an extra one.
TEST_F(ObjectsTest, EveryNewObjectHasTheHandlesReferenceAndNoOther) {
  // The zero in the middle shows why the length is passed along: read as a C string, the data
  // would end after one byte.
  static const char kBytes[] = {1, 0, 2};
  const std::vector<Object> objects = {
      Number(1.5),
      String("text"),
      UnicodeString(u"\u00e9t\u00e9"),
      BinData("blob", kBytes, sizeof kBytes),
      RawPointer(nullptr),
      Array(),
      Dict(),
  };
  for (const Object& object : objects) {
    EXPECT_EQ(qevhost::RefCount(object.get()), 1) << KindName(object.kind());
  }
  // The fixture finds nothing alive once the vector is gone.
}

// Get and operator[] answer handles that own a reference, so a value outlives its container. The
// count goes from 2 to 1 when the dictionary dies at the end of the block.
TEST_F(ObjectsTest, AContainedValueGetsAReferenceOfItsOwn) {
  Object value;
  {
    Dict dict{{"a", 1.0}};
    value = dict.Get("a");
    EXPECT_EQ(qevhost::RefCount(value.get()), 2);  // the dict's and ours
  }
  EXPECT_EQ(qevhost::RefCount(value.get()), 1);
  EXPECT_EQ(value.number(), 1.0);

  Array array{"x", "y"};
  Object element = array[1];
  // Assigning a new array drops the last reference to the old one; the element must still read "y"
  // afterwards.
  array = Array();
  EXPECT_EQ(element.string(), "y");
}

// A copy adds a reference (1 to 2), while a move passes it on and leaves the source empty, so the
// count stays at 2 until moved is reset.
TEST_F(ObjectsTest, CopiesShareAndMovesCarryTheReference) {
  Dict dict;
  Object copy = dict;
  EXPECT_EQ(qevhost::RefCount(dict.get()), 2);
  Object moved = std::move(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(qevhost::RefCount(dict.get()), 2);
  moved.reset();
  EXPECT_EQ(qevhost::RefCount(dict.get()), 1);

  // release() hands the reference over; Adopt takes it back.
  QEVContainer raw = Dict().release();
  EXPECT_EQ(qevhost::RefCount(raw), 1);
  // Adopt adds no reference of its own: the count stays 1, and adopted gives that one back when it
  // goes. Without it the raw reference would leak.
  Object adopted = Object::Adopt(raw);
  EXPECT_EQ(qevhost::RefCount(raw), 1);
}

TEST_F(ObjectsTest, ScalarsCarryTheirCppValues) {
  EXPECT_EQ(Number(-0.25).value(), -0.25);
  EXPECT_EQ(String(std::string("abc")).str(), "abc");
  // The view covers three of six characters with no zero after them, so the constructor has to
  // respect the length.
  EXPECT_EQ(String(std::string_view("abcdef", 3)).view(), "abc");
  EXPECT_EQ(UnicodeString(u"A\u20ac").str(), u"A\u20ac");
  const std::string bytes("\x00\xff\x10", 3);
  BinData data("image/x", bytes);
  EXPECT_EQ(data.type_name(), "image/x");
  EXPECT_EQ(data.size(), 3u);
  EXPECT_EQ(data.bytes(), bytes);
  // A null pointer is accepted together with a size of 0.
  EXPECT_EQ(BinData("empty", nullptr, 0).bytes(), "");
  int target = 0;
  EXPECT_EQ(RawPointer(&target).pointer(), &target);
}

// A global, because the release procedure is a plain function pointer and cannot capture a local
// counter.
int g_released = 0;
void QEV_CALL CountRelease(void* pointer) {
  ++g_released;
  EXPECT_NE(pointer, nullptr);
}

// The handle and the two array slots are three references to one object. The procedure must run
// when the last of them goes, not once for each.
TEST_F(ObjectsTest, ARawPointerIsReleasedOnceWithItsLastHandle) {
  g_released = 0;
  int target = 0;
  {
    RawPointer pointer(&target, &CountRelease);
    EXPECT_EQ(pointer.release_proc(), &CountRelease);
    Array array{pointer, pointer};
  }
  EXPECT_EQ(g_released, 1);
}

// The values are converted one by one and keep the order of the range. While the loop variable
// holds an element its count is 2, which shows that the iterator hands out a counted handle.
TEST_F(ObjectsTest, ContainersAreMadeFromCppRanges) {
  const Array numbers = Array::From(std::vector<int>{3, 1, 2});
  std::vector<double> read;
  for (const Object& element : numbers) {
    EXPECT_EQ(qevhost::RefCount(element.get()), 2);  // the array's and ours
    read.push_back(element.number());
  }
  EXPECT_EQ(read, (std::vector<double>{3, 1, 2}));
  const Dict dict = Dict::From(std::map<std::string, std::string>{
      {"b", "two"}, {"a", "one"}});
  EXPECT_EQ(dict, (Dict{{"a", "one"}, {"b", "two"}}));
  const Array nested = Array::From(std::vector<Object>{dict, Array()});
  EXPECT_EQ(nested[0].get(), dict.get());  // handles go in as they are
}

// is<> only asks, while as<> narrows and throws on the wrong kind. An Object made from a typed
// handle still reports the kind of what it holds.
TEST_F(ObjectsTest, KindsNarrowingAndValueReaders) {
  Object number = Number(3);
  EXPECT_EQ(number.kind(), Kind::kNumber);
  EXPECT_TRUE(number.is<Number>());
  EXPECT_FALSE(number.is<String>());
  EXPECT_EQ(number.as<Number>().value(), 3.0);
  EXPECT_EQ(Object().kind(), Kind::kNone);
  EXPECT_EQ(Object(Dict()).kind(), Kind::kDict);
  EXPECT_EQ(Object(Array()).kind(), Kind::kArray);
  EXPECT_EQ(Object(UnicodeString(u"x")).unicode(), u"x");
}

TEST_F(ObjectsTest, ArraysIterateInOrderWithEmptySlots) {
  Array array{1, "two", u"three"};
  // Setting index 4 of a three-element array grows it to five, leaving index 3 as a gap that
  // iteration reports as Kind::kNone.
  array.Set(4, 5.0);  // slot 3 stays empty
  std::vector<Kind> kinds;
  for (const Object& element : array) kinds.push_back(element.kind());
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kNumber, Kind::kString,
                                      Kind::kUnicodeString, Kind::kNone,
                                      Kind::kNumber}));
  EXPECT_TRUE(array[3].empty());
  // operator[] answers an empty handle beyond the end, whereas at() throws: with five slots, 5 is
  // the first bad index.
  EXPECT_TRUE(array[99].empty());
  EXPECT_THROW(array.at(5), std::out_of_range);
  // Remove closes the gap it makes: five slots become four and "two" moves from index 1 to 0.
  array.Remove(0);
  EXPECT_EQ(array.size(), 4u);
  EXPECT_EQ(array.at(0).string(), "two");
}

// The entries are given as b, a, c to show that iteration sorts them. Replacing "a" changes its
// kind from number to string but adds no entry, so the size stays 3.
TEST_F(ObjectsTest, DictionariesIterateKeysAndValuesInByteOrder) {
  Dict dict{{"b", 2}, {"a", 1}, {"c", Array{3}}};
  dict.Put("a", "one");  // replaces
  std::vector<std::string> keys;
  std::vector<Kind> kinds;
  for (const auto& [key, value] : dict) {
    keys.emplace_back(key);
    kinds.push_back(value.kind());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(kinds,
            (std::vector<Kind>{Kind::kString, Kind::kNumber, Kind::kArray}));
  EXPECT_EQ(dict.size(), 3u);
  EXPECT_TRUE(dict.Contains("b"));
  dict.Remove("b");
  // Removing a key that is not there is no error.
  dict.Remove("absent");
  EXPECT_FALSE(dict.Contains("b"));
  EXPECT_TRUE(dict.Get("b").empty());
  EXPECT_EQ(Dict().begin(), Dict().end());
}

// A dot steps into a dictionary and [n] into an array, counted from 0. A step that leads nowhere,
// at the end of the path or before it, gives an empty handle and does not throw.
TEST_F(ObjectsTest, PathsReachNestedValues) {
  Dict dict{{"owner", Dict{{"name", "Ann"}}}, {"tags", Array{"x", "y"}}};
  EXPECT_EQ(dict.Find("owner.name").string(), "Ann");
  EXPECT_EQ(dict.Find("tags[1]").string(), "y");
  EXPECT_TRUE(dict.Find("tags[2]").empty());
  EXPECT_TRUE(dict.Find("nobody.name").empty());
}

TEST_F(ObjectsTest, ClonesAreDeepAndCompareEqual) {
  Dict dict{{"list", Array{1, 2}}};
  Object clone = dict.Clone();
  EXPECT_NE(clone.get(), dict.get());
  EXPECT_EQ(clone, dict);
  // Changes only the list inside the clone. Had the clone shared that list, both dictionaries
  // would have grown together and still compared equal.
  clone.as<Dict>().Get("list").as<Array>().Append(3);
  EXPECT_NE(clone, dict);
  Number number(1);
  EXPECT_EQ(number.Clone().get(), number.get());  // scalars answer themselves
  EXPECT_FALSE(number.IsEqual(Object()));
}

}  // namespace
