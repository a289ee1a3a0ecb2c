// Dictionaries: key order, the tree and its invariants, iterators, cloning
// and equality.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pos/dict_object.h"
#include "pos/object_container.h"
#include "pos/pos_test.h"
#include "qev/pos.h"
#include "qevhost/handles.h"

namespace {

using NPOSObjectImpl::DictNode;

// The helpers look at a dictionary from two sides: Keys goes through the public iterator, while
// Tree, CheckTree and Shape read the nodes behind the handle. A fault in linking or colouring can
// thus be found even while the iteration still gives the right keys.
class DictTest : public PosTest {
 protected:
  // The reference points into the instance behind the handle, so it must not outlive the
  // dictionary.
  static const NPOSObjectImpl::DictTree& Tree(const CPOSDict& dict) {
    return NPOSObjectImpl::GetTypedInstance<NPOSObjectImpl::Dict>(
               dict.Container())
        ->tree();
  }

  static std::vector<std::string> Keys(const CPOSDict& dict) {
    std::vector<std::string> keys;
    for (CPOSDictIterator it(dict); !it.IsDone(); it.Next()) {
      // Copies the text, so the list stays valid after the dictionary changes.
      keys.push_back(it.CurKey());
    }
    return keys;
  }

  void Remove(const CPOSDict& dict, const char* key) {
    // The atom has to live until the call returns, as the procedure takes the bare key.
    const qevhost::Atom atom(key);
    Published<POSDictRemoveProc>(POS_DICT_INTERFACE, "Remove",
                                 "POSDictRemoveProc")(dict.Container(),
                                                      atom.get());
  }

  // Checks parent links, key order and the black root; with `balanced`,
  // also that no red node has a red child and that every path has the same
  // number of black nodes. Answers the black height.
  static int CheckSubtree(const DictNode* node, const DictNode* parent,
                          bool balanced) {
    // An empty subtree counts as one black node, so a lone black root has black height 2.
    if (node == nullptr) return 1;
    EXPECT_EQ(node->parent, parent);
    EXPECT_TRUE(node->black == 0 || node->black == 1);
    if (node->left != nullptr) {
      // std::string compares bytes as unsigned values, the same order the dictionary keeps. The
      // strict comparison also refuses a child with its parent's key.
      EXPECT_LT(std::string(node->left->KeyText()), node->KeyText());
    }
    if (node->right != nullptr) {
      EXPECT_GT(std::string(node->right->KeyText()), node->KeyText());
    }
    // Skipped for trees that have seen removals, which may break the colour rules but not the
    // links or the key order.
    if (balanced && !node->black) {
      EXPECT_TRUE(node->left == nullptr || node->left->black);
      EXPECT_TRUE(node->right == nullptr || node->right->black);
    }
    const int left = CheckSubtree(node->left, node, balanced);
    const int right = CheckSubtree(node->right, node, balanced);
    if (balanced) {
      EXPECT_EQ(left, right);
    }
    // A red node adds 0 and a black one 1: in 2B(1R,3R) both children answer 1 and the root 2. In
    // an unbalanced tree this is just the height along the left side, and CheckTree ignores it.
    return left + node->black;
  }

  // The tree in preorder: key, colour (B or R), and the two subtrees in
  // parentheses unless both are none ("-").
  static std::string Shape(const DictNode* node) {
    if (node == nullptr) return "-";
    std::string shape = node->KeyText() + std::string(node->black ? "B" : "R");
    // A node with one child still prints both places, so 3B(-,4R) shows on which side the child
    // hangs.
    if (node->left != nullptr || node->right != nullptr) {
      shape += "(" + Shape(node->left) + "," + Shape(node->right) + ")";
    }
    return shape;
  }

  static void CheckTree(const CPOSDict& dict, bool balanced) {
    const DictNode* root = Tree(dict).root();
    if (root != nullptr) {
      EXPECT_EQ(root->black, 1);
    }
    // The null parent also checks that the root has no parent link.
    CheckSubtree(root, nullptr, balanced);
  }
};

TEST_F(DictTest, KeysRunInByteOrder) {
  const CPOSDict dict;
  // The two bytes C3 A9 are above 7F. Compared as signed characters they would come before "B"
  // instead of after "~". The empty key is a valid key and comes first.
  for (const char* key : {"a", "\xC3\xA9", "B", "ab", "", "~"}) {
    dict.Put(key, CPOSNumber(1));
  }
  EXPECT_EQ(Keys(dict),
            (std::vector<std::string>{"", "B", "a", "ab", "~", "\xC3\xA9"}));
}

TEST_F(DictTest, AscendingInsertionStaysBalancedAndIteratesInByteOrder) {
  const CPOSDict dict;
  std::vector<std::string> expected;
  // Nearly sorted input is the worst case for a plain search tree, which would grow into long
  // chains; the balance check below would catch that.
  for (int i = 1; i <= 1000; ++i) {
    expected.push_back(std::to_string(i));
    dict.Put(expected.back().c_str(), CPOSNumber(i));
  }
  CheckTree(dict, /*balanced=*/true);
  // Sorts as text, so "10" comes before "2".
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> keys = Keys(dict);
  EXPECT_EQ(keys, expected);
  // Spelled out so that the expected order does not rest on std::sort alone: "1000" falls between
  // "100" and "101".
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
            (std::vector<std::string>{"1", "10", "100", "1000", "101"}));
}

TEST_F(DictTest, TreeSplitsTopDownAndRemovesWithTheSuccessor) {
  struct Step {
    bool put;  // else remove
    const char* key;
    const char* shape;
  };
  // The steps run in sequence on one dictionary, and each shape follows from all the steps before
  // it. Inserting or moving a step changes the shapes expected after it.
  const Step steps[] = {
      {true, "1", "1B"},
      {true, "2", "1B(-,2R)"},
      {true, "3", "2B(1R,3R)"},        // two reds in a row: one rotation
      {true, "4", "2B(1B,3B(-,4R))"},  // the root split on the way down
      {true, "5", "2B(1B,4B(3R,5R))"},
      {true, "6", "2B(1B,4R(3B,5B(-,6R)))"},
      {true, "7", "2B(1B,4R(3B,6B(5R,7R)))"},
      // The split of 6 makes two reds with 4: 4 rotates up to the root.
      {true, "8", "4B(2R(1B,3B),6R(5B,7B(-,8R)))"},
      // The root splits on the way; 7 takes 6's place and colour.
      {false, "6", "4B(2B(1B,3B),7B(5B,8R))"},
      {true, "3", "4B(2B(1B,3B),7B(5B,8R))"},  // present: in place
      {false, "4", "5B(2B(1B,3B),7B(-,8R))"},
      {false, "9", "5B(2B(1B,3B),7B(-,8R))"},
      {false, "1", "5B(2B(-,3B),7B(-,8R))"},
      {false, "2", "5B(3B,7B(-,8R))"},
      // Two reds leaning different ways: two rotations.
      {true, "75", "5B(3B,75B(7R,8R))"},
  };
  const CPOSDict dict;
  for (const Step& step : steps) {
    if (step.put) {
      dict.Put(step.key, CPOSNumber(1));
    } else {
      Remove(dict, step.key);
    }
    // Compares the whole shape, since several trees with the same keys would satisfy the order and
    // link checks.
    EXPECT_EQ(Shape(Tree(dict).root()), step.shape)
        << (step.put ? "put " : "remove ") << step.key;
    // Not balanced, because removals do not restore the black height: once 4 is gone, the path
    // down to 1 passes three black nodes, but the path to the empty left side of 7 just two.
    CheckTree(dict, /*balanced=*/false);
  }
}

TEST_F(DictTest, RandomOperationsMatchAnOrderedMap) {
  // The fixed seed repeats the same operations on each run, so a failure can be reproduced.
  std::mt19937 random(4);
  const CPOSDict dict;
  std::map<std::string, double> model;
  // Draws from 300 keys, the empty one and k1 to k299, few enough that puts often replace and
  // removals often hit.
  const auto randomKey = [&] {
    const int n = static_cast<int>(random() % 300);
    return n == 0 ? std::string() : "k" + std::to_string(n);
  };
  for (int step = 0; step < 6000; ++step) {
    const std::string key = randomKey();
    // Insertions only for the first phase, where the tree must stay a
    // red-black tree; removals do not rebalance.
    const unsigned op = step < 1000 ? 0 : random() % 3;
    if (op == 0) {
      // The step number as value makes each put distinct, so a lookup that finds an older value
      // fails.
      dict.Put(key.c_str(), CPOSNumber(step));
      model[key] = step;
    } else if (op == 1) {
      Remove(dict, key.c_str());
      model.erase(key);
    } else {
      // Both steps are quiet: an absent key gives an empty handle, which the narrowing passes on
      // as empty.
      const CPOSNumber value(dict.Get(key.c_str(), kQuiet), kQuiet);
      const auto found = model.find(key);
      ASSERT_EQ(value.IsEmpty(), found == model.end()) << key;
      if (!value.IsEmpty()) {
        ASSERT_EQ(value.Get(), found->second);
      }
    }
    CheckTree(dict, /*balanced=*/step < 1000);
    // The checks in CheckTree do not end the test by themselves; without this a broken tree would
    // be walked and reported again for thousands of steps.
    if (HasFailure()) return;
    // Comparing all keys is kept to every hundredth step; the tree itself is checked after each
    // one.
    if (step % 100 == 0) {
      std::vector<std::string> keys;
      for (const auto& entry : model) keys.push_back(entry.first);
      ASSERT_EQ(Keys(dict), keys);
    }
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DictTest, IteratorKeepsWorkingWhileEntriesComeAndGo) {
  const CPOSDict dict(Parse("<b 1 d 2 f 3>"));
  // The iterator starts on the first key, b, without a call of Begin.
  const CPOSDictIterator it(dict);
  std::vector<std::string> visited;
  visited.push_back(it.CurKey());  // b
  dict.Put("c", CPOSNumber(4));    // after the current key: visited
  dict.Put("a", CPOSNumber(5));    // before it: not visited
  dict.Put("b", CPOSNumber(6));    // the current entry, replaced in place
  it.Next();
  visited.push_back(it.CurKey());  // c
  // Removed while still ahead of the iterator, so it must not turn up.
  Remove(dict, "f");
  it.Next();
  visited.push_back(it.CurKey());  // d
  dict.Put("e", CPOSNumber(7));
  for (it.Next(); !it.IsDone(); it.Next()) visited.push_back(it.CurKey());
  EXPECT_EQ(visited, (std::vector<std::string>{"b", "c", "d", "e"}));
  // Next past the end is allowed and changes nothing; the current key is then null.
  it.Next();
  EXPECT_TRUE(it.IsDone());
  EXPECT_EQ(it.CurKey(), nullptr);
  // Starts over with the entries as they are now, so the key a that was put behind the iterator is
  // found.
  it.Begin();
  EXPECT_STREQ(it.CurKey(), "a");
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DictTest, IteratorFollowsAnOrderedMapWhileOtherEntriesChange) {
  std::mt19937 random(5);
  const CPOSDict dict;
  std::set<std::string> model;
  const auto randomKey = [&] { return "k" + std::to_string(random() % 200); };
  for (int round = 0; round < 100; ++round) {
    // Fills the dictionary up again, as the walk below also removes entries.
    for (int i = 0; i < 50; ++i) {
      const std::string key = randomKey();
      dict.Put(key.c_str(), CPOSNumber(i));
      model.insert(key);
    }
    // The loop header does not advance, because the changes have to happen between reading the
    // current key and Next.
    for (CPOSDictIterator it(dict); !it.IsDone();) {
      const std::string current = it.CurKey();
      for (int change = 0; change < 5; ++change) {
        const std::string key = randomKey();
        // The current entry is left alone; the test is about changes around it.
        if (key == current) continue;
        if (random() % 2 == 0) {
          dict.Put(key.c_str(), CPOSNumber(change));
          model.insert(key);
        } else {
          Remove(dict, key.c_str());
          model.erase(key);
        }
      }
      it.Next();
      // The first key above the current one in the changed model. With the iterator on k5, a k50
      // put in the meantime may be the next key, and a removed one must be skipped.
      const auto next = model.upper_bound(current);
      ASSERT_EQ(it.IsDone(), next == model.end()) << "after " << current;
      if (!it.IsDone()) {
        ASSERT_EQ(it.CurKey(), *next);
      }
    }
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DictTest, EmptyDictionaries) {
  const CPOSDict dict;
  const CPOSDictIterator it(dict);
  EXPECT_TRUE(it.IsDone());
  it.Next();
  EXPECT_TRUE(it.IsDone());
  Remove(dict, "absent");
  dict.Put("only", CPOSNumber(1));
  Remove(dict, "absent");
  EXPECT_EQ(Keys(dict), std::vector<std::string>{"only"});
  Remove(dict, "only");
  EXPECT_TRUE(Keys(dict).empty());
  // Removing the last entry leaves no root node, the same state as a new dictionary.
  EXPECT_EQ(Tree(dict).root(), nullptr);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DictTest, PutReplacesInPlaceAndReleasesThePreviousValueOnce) {
  const CPOSDict dict(Parse("<a 1 b 2 c 3>"));
  const CPOSObject previous = dict.Get("b");
  // One reference belongs to the dictionary and one to the handle that Get returned.
  EXPECT_EQ(qevhost::RefCount(previous.Container()), 2);
  dict.Put("b", CPOSString("two"));
  // Exactly the dictionary's reference is gone. Had it been released twice, the handle would now
  // hold a destroyed object.
  EXPECT_EQ(qevhost::RefCount(previous.Container()), 1);
  // Put again under its own key while the dictionary holds the only
  // reference: the value stays alive.
  const qevhost::Atom b("b");
  // The procedure hands out the container without adding a reference, as the count of 1 below
  // confirms.
  const QEVContainer two = Published<POSDictGetProc>(
      POS_DICT_INTERFACE, "Get", "POSDictGetProc")(dict.Container(), b.get());
  // The new value is also the old one. Releasing the old reference before taking the new one would
  // destroy the value while it is being stored.
  Published<POSDictPutProc>(POS_DICT_INTERFACE, "Put", "POSDictPutProc")(
      dict.Container(), b.get(), two);
  EXPECT_EQ(qevhost::RefCount(two), 1);
  EXPECT_EQ(Describe(dict), "<a:1 b:'two' c:3>");
}

TEST_F(DictTest, LookupFailures) {
  const CPOSDict dict(Parse("<s text>"));
  struct Case {
    void (*call)(const CPOSDict&);
    const char* message;
  };
  // The message tells which stage failed: an absent key fails in the fetch, even for GetString,
  // while a value of another kind fails in the narrowing. The last case calls the module's own
  // Dict, which has its own message.
  const Case cases[] = {
      {[](const CPOSDict& d) { d.Get("absent"); }, "CPOSDict::Get failed"},
      {[](const CPOSDict& d) { d.GetString("absent"); },
       "CPOSDict::Get failed"},
      {[](const CPOSDict& d) { d.GetNumber(qevhost::Atom("s").get()); },
       "downcast from CPOSObject to CPOSNumber failed"},
      {[](const CPOSDict& d) {
         NPOSObjectImpl::GetTypedInstance<NPOSObjectImpl::Dict>(d.Container())
             ->Get("absent", kRaise);
       },
       "Dict::Get lookup failed"},
  };
  for (const Case& c : cases) {
    try {
      c.call(dict);
      ADD_FAILURE() << c.message;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  const qevhost::Atom s("s"), absent("absent");
  EXPECT_TRUE(dict.GetNumber(s.get(), kQuiet).IsEmpty());
  EXPECT_TRUE(dict.GetDict(absent.get(), kQuiet).IsEmpty());
  EXPECT_STREQ(dict.GetString("s").Get(), "text");
  EXPECT_EQ(
      Published<POSDictGetProc>(POS_DICT_INTERFACE, "Get", "POSDictGetProc")(
          dict.Container(), absent.get()),
      nullptr);
  // A failed lookup raises, or answers null or empty, but leaves no report.
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(DictTest, InvalidValuesAndKeysChangeNothing) {
  const CPOSDict dict(Parse("<a 1>"));
  const auto put =
      Published<POSDictPutProc>(POS_DICT_INTERFACE, "Put", "POSDictPutProc");
  const qevhost::Atom a("a");
  put(dict.Container(), a.get(), nullptr);
  // The temporary number lives until the end of the statement, so its container is valid during
  // the call and the null key is the sole reason for the refusal.
  put(dict.Container(), nullptr, CPOSNumber(2).Container());
  EXPECT_EQ(TakeReports(), (std::vector<std::string>{"invalid container",
                                                     "invalid argument"}));
  EXPECT_EQ(Describe(dict), "<a:1>");
}

TEST_F(DictTest, EqualityNeedsTheSameKeysAndEqualValues) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"<a 1>", "<a 1>", true},  {"<a 1>", "<a 2>", false},
      {"<a 1>", "<b 1>", false}, {"<a 1>", "<a 1 b 2>", false},
      {"<>", "<>", true},        {"<a [1 <b 2>]>", "<a [1 <b 2>]>", true},
      {"<>", "[]", false},
  };
  for (const Case& c : cases) {
    const CPOSObject a = Parse(c.a), b = Parse(c.b);
    EXPECT_EQ(a.IsEqual(b.Container()), c.equal) << c.a << " vs " << c.b;
    // Both directions, because a comparison that walked one side alone would take <a 1> to equal
    // <a 1 b 2>.
    EXPECT_EQ(b.IsEqual(a.Container()), c.equal) << c.b << " vs " << c.a;
  }
}

TEST_F(DictTest, CloneCopiesNestedContainers) {
  const CPOSDict dict(Parse("<a [1 2] n 3>"));
  const CPOSDict clone(dict.Clone());
  const qevhost::Atom a("a"), n("n");
  EXPECT_NE(clone.Container(), dict.Container());
  // The nested array is copied, so a change to the clone's array does not reach the source.
  EXPECT_NE(clone.Get(a.get()).Container(), dict.Get(a.get()).Container());
  // The number is shared by both dictionaries.
  EXPECT_EQ(clone.Get(n.get()).Container(), dict.Get(n.get()).Container());
  EXPECT_TRUE(clone.IsEqual(dict.Container()));
  EXPECT_EQ(Describe(clone), "<a:[1 2] n:3>");
}

}  // namespace
