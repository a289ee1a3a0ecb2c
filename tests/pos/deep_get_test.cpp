// Path lookups into nested dictionaries and arrays.
#include <string>
#include <vector>

#include "pos/dict_object.h"
#include "pos/object_container.h"
#include "pos/pos_test.h"
#include "qev/pos.h"
#include "qevhost/handles.h"

namespace {

// Looks up paths such as a.b[1] in nested dictionaries and arrays and compares the text of what
// they reach. Most lookups go through the published procedure, which answers null for a path that
// leads nowhere. The last test also calls the implementation object directly, where an argument
// chooses between an exception and an empty result.
class DeepGetTest : public PosTest {
 protected:
  // Describe() of what `path` reaches from `dict`, "null" for nothing.
  std::string DeepGet(const CPOSObject& dict, const char* path) {
    const qevhost::Atom atom(path);
    const QEVContainer reached = Published<POSDictDeepGetProc>(
        POS_DICT_INTERFACE, "DeepGet", "POSDictDeepGetProc")(dict.Container(),
                                                             atom.get());
    // The lookup works on a normalised copy of the path, so the caller's atom must come out
    // unchanged.
    EXPECT_EQ(qevhost::AtomText(atom.get()), path);
    return reached == nullptr ? "null" : Describe(CPOSObject(reached));
  }
};

TEST_F(DeepGetTest, PathsReachNestedValues) {
  // The keys include an empty one at both levels, one with a space, one with a bracket and one
  // with a backslash. The backslash is escaped once for C++ and once for the text syntax, so the
  // key is x\y.
  const CPOSObject dict = Parse(
      "< a < b [5 6] (c]) 8 (s p) 9 (x\\\\y) 7 () <b 4> > "
      "() < x 10 y [11] > n 3 >");
  struct Case {
    const char* path;
    const char* reached;
  };
  // A path without a leading dot is read as if it had one, so "" and "." both name the empty key,
  // and "..x" is x below it. The index 4294967296 is 2^32, which would wrap to 0 and wrongly reach
  // 5 if it were cut to 32 bits.
  const Case cases[] = {
      {"a.b[1]", "6"},
      {".a.b[1]", "6"},
      {"a.b[01]", "6"},
      {"a.b", "[5 6]"},
      {"a", "<:<b:4> b:[5 6] c]:8 s p:9 x\\y:7>"},
      {"a.c]", "8"},
      {"a.s p", "9"},
      {"a.x\\y", "7"},
      {"a..b", "4"},
      {"", "<x:10 y:[11]>"},
      {".", "<x:10 y:[11]>"},
      {"..x", "10"},
      {".y[0]", "null"},
      {"..y[0]", "11"},
      {"[0]", "null"},
      {"a.b[2]", "null"},
      {"a.b[4294967295]", "null"},
      {"a.b[4294967296]", "null"},
      {"a.b[99999999999999999999999999]", "null"},
      {"n[0]", "null"},
      {"a.b.c", "null"},
      {"a.b[1].x", "null"},
      {"a.b[]", "null"},
      {"a.b[x]", "null"},
      {"a.b[-1]", "null"},
      {"a.b[ 1]", "null"},
      {"a.b[1", "null"},
      {"a.b[1]x", "null"},
      {"a.b[1]]", "null"},
      {"missing", "null"},
      {"a.missing.b", "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeepGet(dict, c.path), c.reached) << "path '" << c.path << "'";
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DeepGetTest, AnEmptySlotIsOutOfRange) {
  const CPOSDict dict(Parse("<a []>"));
  // Writing index 1 of an empty array leaves slot 0 empty although the count is 2.
  Published<POSArraySetAtProc>(POS_ARRAY_INTERFACE, "SetAt",
                               "POSArraySetAtProc")(
      dict.Get("a").Container(), 1, CPOSNumber(7).Container());
  EXPECT_EQ(DeepGet(dict, "a[0]"), "null");
  EXPECT_EQ(DeepGet(dict, "a[1]"), "7");
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DeepGetTest, FailuresOutsideTheWalk) {
  // A container that is no dictionary is reported, whereas a path that leads nowhere in a
  // dictionary is not.
  EXPECT_EQ(DeepGet(CPOSNumber(1), "a"), "null");
  EXPECT_EQ(TakeReports(),
            std::vector<std::string>{"instance was not an POSDict"});

  const CPOSDict dict(Parse("<a 1>"));
  const auto* object =
      NPOSObjectImpl::GetTypedInstance<NPOSObjectImpl::Dict>(dict.Container());
  // The second path fails because a holds a number, which cannot be indexed.
  const qevhost::Atom found("a"), missing("a[0]");
  EXPECT_EQ(Describe(object->DeepGet(dict.Container(), found.get(), kRaise)),
            "1");
  try {
    object->DeepGet(dict.Container(), missing.get(), kRaise);
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Dict::DeepGet lookup failed");
  }
  EXPECT_TRUE(
      object->DeepGet(dict.Container(), missing.get(), kQuiet).IsEmpty());

  // The normalised path buffer is the one allocation that is reported.
  broker().FailNth(qevhost::Facility::kMemory, 1);
  // The same path reached 1 above, so the null here comes from the failed allocation alone.
  EXPECT_EQ(DeepGet(dict, "a"), "null");
  broker().ClearFaults();
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"bad allocation"});
}

}  // namespace
