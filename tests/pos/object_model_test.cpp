// Kinds, kind tests, typed lookups, narrowing handles and the procedures of
// POSObjectInterface and POSObjectStatics.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pos/pos_test.h"
#include "qev/pos.h"
#include "qevhost/handles.h"

namespace {

// A call of a procedure of type Proc with `args` that tells whether it
// answered `expected`; Calls for a procedure that answers nothing.
template <class Proc, class Expected, class... Args>
std::function<bool(QEVProc)> Answers(Expected expected, Args... args) {
  // Captures by value, so the bare containers and atoms stored here must stay alive until the call
  // is made. Proc has to be the real type of the procedure, as the cast checks nothing.
  return [=](QEVProc proc) {
    return reinterpret_cast<Proc>(proc)(args...) == expected;
  };
}
template <class Proc, class... Args>
std::function<bool(QEVProc)> Calls(Args... args) {
  // With no answer to check, the result is true whenever the call returns; the report that follows
  // has to show the failure.
  return [=](QEVProc proc) {
    reinterpret_cast<Proc>(proc)(args...);
    return true;
  };
}

// The order matters: the values index the list from KindTests and are the numbers the loops cast
// back to a Kind.
enum Kind { kNumber, kString, kUnicode, kBinData, kRawPointer, kArray, kDict };
// Has to grow with Kind, with Make and with KindTests, or the loops miss the new kind.
constexpr int kKindCount = 7;

// Make and KindTests let a test run over all kinds in two nested loops, comparing two indices
// instead of naming each pair. The tests mostly go through the published procedures or the handles
// and then look at reference counts and reports.
class ObjectModelTest : public PosTest {
 protected:
  // A new object of `kind`, held by the returned handle.
  CPOSObject Make(Kind kind) {
    static const uint16_t kUnits[] = {0x41, 0};
    switch (kind) {
      case kNumber:
        return CPOSNumber(1.0);
      case kString:
        return CPOSString("s");
      case kUnicode:
        return CPOSUnicodeString(kUnits);
      case kBinData:
        // The size is passed explicitly, so the data are the two bytes without the terminating
        // zero.
        return CPOSBinData("type", "ab", 2);
      case kRawPointer:
        // The new container comes with one reference, which the handle takes over, so the object
        // has a count of 1 like those of the other kinds.
        return CPOSObject(Published<POSRawPointerNewPOSRawPointerProc>(
            POS_RAW_POINTER_INTERFACE, "NewPOSRawPointer",
            "POSRawPointerNewPOSRawPointerProc")(this, nullptr));
      case kArray:
        return CPOSArray();
      case kDict:
        return CPOSDict();
    }
    // Reached only by a value outside the enumeration.
    return CPOSObject();
  }

  // The kind tests of the seven interfaces, in Kind order.
  std::vector<int32_t (*)(QEVContainer)> KindTests() {
    // The entries have to follow the order of Kind: KindTests()[kDict] picks the last one.
    return {
        Published<POSNumberIsPOSNumberProc>(POS_NUMBER_INTERFACE, "IsPOSNumber",
                                            "POSNumberIsPOSNumberProc"),
        Published<POSStringIsPOSStringProc>(POS_STRING_INTERFACE, "IsPOSString",
                                            "POSStringIsPOSStringProc"),
        Published<POSUnicodeStringIsPOSUnicodeStringProc>(
            POS_UNICODE_STRING_INTERFACE, "IsPOSUnicodeString",
            "POSUnicodeStringIsPOSUnicodeStringProc"),
        Published<POSBinDataIsPOSBinDataProc>(POS_BIN_DATA_INTERFACE,
                                              "IsPOSBinData",
                                              "POSBinDataIsPOSBinDataProc"),
        Published<POSRawPointerIsPOSRawPointerProc>(
            POS_RAW_POINTER_INTERFACE, "IsPOSRawPointer",
            "POSRawPointerIsPOSRawPointerProc"),
        Published<POSArrayIsPOSArrayProc>(POS_ARRAY_INTERFACE, "IsPOSArray",
                                          "POSArrayIsPOSArrayProc"),
        Published<POSDictIsPOSDictProc>(POS_DICT_INTERFACE, "IsPOSDict",
                                        "POSDictIsPOSDictProc"),
    };
  }
};

TEST_F(ObjectModelTest, KindTestsAnswerOnlyTheirOwnKind) {
  const auto tests = KindTests();
  for (int made = 0; made < kKindCount; ++made) {
    const CPOSObject object = Make(static_cast<Kind>(made));
    for (int tested = 0; tested < kKindCount; ++tested) {
      // Of the 49 combinations just the seven on the diagonal answer 1.
      EXPECT_EQ(tests[tested](object.Container()), made == tested ? 1 : 0)
          << "object of kind " << made << ", test of kind " << tested;
    }
  }
  // Null is a plain no, without a report, unlike the foreign containers tested further down.
  for (auto test : tests) EXPECT_EQ(test(nullptr), 0);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ObjectModelTest, ProceduresGivenAnotherKindReportAndAnswerFailure) {
  const CPOSObject number = Make(kNumber);
  const CPOSObject string = Make(kString);
  // The bare containers go into the table below, so both handles have to live to the end of the
  // test.
  const QEVContainer n = number.Container();
  const QEVContainer s = string.Container();
  // Kept in a variable because the cases store just the bare atom.
  const qevhost::Atom key("k");
  const QEVAtom k = key.get();
  // The messages are compared as they stand, including the "an" before the kind.
  const char kNumberKind[] = "instance was not an POSNumber";
  const char kBinDataKind[] = "instance was not an POSBinData";
  const char kRawPointerKind[] = "instance was not an POSRawPointer";
  const char kArrayKind[] = "instance was not an POSArray";
  const char kDictKind[] = "instance was not an POSDict";
  // The iterator procedures look for an instance by name in the container, so a property object
  // fails with another message than the kind errors.
  const char kNoIterator[] =
      "the container has no instance named 'POSDictIteratorImpl'";
  // The three strings find the procedure and the call casts it, so procType and the type named in
  // the call have to agree.
  struct Case {
    const char* iface;
    const char* method;
    const char* procType;
    std::function<bool(QEVProc)> call;  // true: the failure value came back
    const char* report;
  };
  // The number is handed to all procedures but its own Get, which receives the string. The failure
  // values are zero or null with two exceptions: the string Get answers an empty text, and IsDone
  // answers 1, which ends a loop over something that is no iterator.
  const Case cases[] = {
      {POS_NUMBER_INTERFACE, "Get", "POSNumberGetProc",
       Answers<POSNumberGetProc>(0.0, s), kNumberKind},
      {POS_STRING_INTERFACE, "Get", "POSStringGetProc",
       [&](QEVProc p) {
         // An empty text rather than null, so a caller may read the answer without a test.
         const char* text = reinterpret_cast<POSStringGetProc>(p)(n);
         return text != nullptr && *text == '\0';
       },
       "instance was not an POSString"},
      {POS_UNICODE_STRING_INTERFACE, "Get", "POSUnicodeStringGetProc",
       Answers<POSUnicodeStringGetProc>(nullptr, n),
       "instance was not an POSUnicodeString"},
      {POS_BIN_DATA_INTERFACE, "GetTypeName", "POSBinDataGetTypeNameProc",
       Answers<POSBinDataGetTypeNameProc>(nullptr, n), kBinDataKind},
      {POS_BIN_DATA_INTERFACE, "GetBinData", "POSBinDataGetBinDataProc",
       Answers<POSBinDataGetBinDataProc>(nullptr, n), kBinDataKind},
      {POS_BIN_DATA_INTERFACE, "GetSize", "POSBinDataGetSizeProc",
       Answers<POSBinDataGetSizeProc>(0u, n), kBinDataKind},
      {POS_RAW_POINTER_INTERFACE, "GetRawPointer",
       "POSRawPointerGetRawPointerProc",
       Answers<POSRawPointerGetRawPointerProc>(nullptr, n), kRawPointerKind},
      {POS_RAW_POINTER_INTERFACE, "GetReleaseProc",
       "POSRawPointerGetReleaseProcProc",
       Answers<POSRawPointerGetReleaseProcProc>(nullptr, n), kRawPointerKind},
      {POS_ARRAY_INTERFACE, "GetAt", "POSArrayGetAtProc",
       Answers<POSArrayGetAtProc>(nullptr, n, 0u), kArrayKind},
      {POS_ARRAY_INTERFACE, "Count", "POSArrayCountProc",
       Answers<POSArrayCountProc>(0u, n), kArrayKind},
      {POS_ARRAY_INTERFACE, "SetAt", "POSArraySetAtProc",
       Calls<POSArraySetAtProc>(n, 0u, s), kArrayKind},
      {POS_ARRAY_INTERFACE, "Append", "POSArrayAppendProc",
       Calls<POSArrayAppendProc>(n, s), kArrayKind},
      {POS_ARRAY_INTERFACE, "Remove", "POSArrayRemoveProc",
       Calls<POSArrayRemoveProc>(n, 0u), kArrayKind},
      {POS_DICT_INTERFACE, "Get", "POSDictGetProc",
       Answers<POSDictGetProc>(nullptr, n, k), kDictKind},
      {POS_DICT_INTERFACE, "DeepGet", "POSDictDeepGetProc",
       Answers<POSDictDeepGetProc>(nullptr, n, k), kDictKind},
      {POS_DICT_INTERFACE, "Put", "POSDictPutProc",
       Calls<POSDictPutProc>(n, k, s), kDictKind},
      {POS_DICT_INTERFACE, "Remove", "POSDictRemoveProc",
       Calls<POSDictRemoveProc>(n, k), kDictKind},
      {POS_DICT_ITERATOR_INTERFACE, "NewPOSDictIterator",
       "POSDictIteratorNewPOSDictIteratorProc",
       Answers<POSDictIteratorNewPOSDictIteratorProc>(nullptr, n), kDictKind},
      {POS_DICT_ITERATOR_INTERFACE, "Begin", "POSDictIteratorBeginProc",
       Calls<POSDictIteratorBeginProc>(n), kNoIterator},
      {POS_DICT_ITERATOR_INTERFACE, "Next", "POSDictIteratorNextProc",
       Calls<POSDictIteratorNextProc>(n), kNoIterator},
      {POS_DICT_ITERATOR_INTERFACE, "IsDone", "POSDictIteratorIsDoneProc",
       Answers<POSDictIteratorIsDoneProc>(1, n), kNoIterator},
      {POS_DICT_ITERATOR_INTERFACE, "CurKey", "POSDictIteratorCurKeyProc",
       Answers<POSDictIteratorCurKeyProc>(nullptr, n), kNoIterator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procType);
    EXPECT_TRUE(c.call(broker().FindProc(c.iface, c.method, c.procType)));
    // Exactly one report per call. Taking the reports here also empties the list for the next
    // case.
    EXPECT_EQ(TakeReports(), std::vector<std::string>{c.report});
  }
  EXPECT_EQ(Describe(string), "'s'");
  // The string was offered to SetAt, Append and Put on the wrong kind; a count of 1 shows that
  // none of them kept a reference to it.
  EXPECT_EQ(qevhost::RefCount(s), 1);
}

TEST_F(ObjectModelTest, ContainerWithoutPropertyObjectFailsThroughTheBroker) {
  const CPOSDict dict;
  const QEVContainer container =
      Published<POSDictIteratorNewPOSDictIteratorProc>(
          POS_DICT_ITERATOR_INTERFACE, "NewPOSDictIterator",
          "POSDictIteratorNewPOSDictIteratorProc")(dict.Container());
  // Takes over the reference of the new iterator, so it is released when the test ends.
  const qevhost::ContainerRef hold(container);
  EXPECT_EQ(KindTests()[kDict](container), 0);
  // The reverse mix-up: a dictionary given to an iterator procedure, which answers done.
  EXPECT_EQ(Published<POSDictIteratorIsDoneProc>(
                POS_DICT_ITERATOR_INTERFACE, "IsDone",
                "POSDictIteratorIsDoneProc")(dict.Container()),
            1);
  const std::vector<std::string> reports = TakeReports();
  ASSERT_EQ(reports.size(), 2u);
  // The wording is left open here; the test only asks that each failure says something.
  EXPECT_FALSE(reports[0].empty());
  EXPECT_FALSE(reports[1].empty());
  // The braces are needed: with parentheses the statement would declare a new variable named
  // container instead of constructing a handle from the existing one.
  EXPECT_THROW(CPOSObject{container}, std::exception);
}

// A container of another client, holding its own instance under its own
// names: no kind test and no typed lookup may take its instance for a
// property object.
int g_foreignInstance = 7;
// Empty because the instance is a global int, which needs no freeing.
void QEV_CALL KeepForeignInstance(void*) {}

TEST_F(ObjectModelTest, KindTestsOfAForeignContainerFailThroughTheBroker) {
  const qevhost::Atom implName("ForeignImpl"), ifaceName("ForeignInterface");
  QEVContainer foreign = nullptr;
  // The call answers null on success. The assertion ends the test otherwise, as everything after
  // it needs the container.
  ASSERT_EQ(broker().Find<QEVNewFullContainerProc>(QEV_CONTAINER_INTERFACE,
                                                   "NewFullContainer",
                                                   "QEVNewFullContainerV5Proc")(
                &foreign, &g_foreignInstance, implName.get(),
                KeepForeignInstance, ifaceName.get(), 0, 0, 0),
            nullptr);
  const qevhost::ContainerRef hold(foreign);
  for (auto test : KindTests()) {
    EXPECT_EQ(test(foreign), 0);
    const std::vector<std::string> reports = TakeReports();
    // Unlike null, a foreign container is reported, once for each kind test.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].empty());
  }
  EXPECT_EQ(Published<POSNumberGetProc>(POS_NUMBER_INTERFACE, "Get",
                                        "POSNumberGetProc")(foreign),
            0.0);
  EXPECT_EQ(TakeReports().size(), 1u);
  EXPECT_THROW(CPOSObject{foreign}, std::exception);
  // The instance is an int, so taking it for a property object would have read or written memory
  // that is not one.
  EXPECT_EQ(g_foreignInstance, 7);
}

TEST_F(ObjectModelTest, NarrowingKeepsOnlyItsOwnKind) {
  struct Narrowing {
    Kind kind;
    const char* message;
    CPOSObject (*narrow)(const CPOSObject&, bool quiet);
  };
  // The raw pointer kind appears twice, because two handle classes narrow from it and differ in
  // their message. The lambdas return the base handle so that all rows share one function type.
  const Narrowing narrowings[] = {
      {kNumber, "downcast from CPOSObject to CPOSNumber failed",
       [](const CPOSObject& o, bool q) -> CPOSObject {
         return CPOSNumber(o, q);
       }},
      {kString, "downcast from CPOSObject to CPOSString failed",
       [](const CPOSObject& o, bool q) -> CPOSObject {
         return CPOSString(o, q);
       }},
      {kUnicode, "downcast from CPOSObject to CPOSUnicodeString failed",
       [](const CPOSObject& o, bool q) -> CPOSObject {
         return CPOSUnicodeString(o, q);
       }},
      {kBinData, "downcast from CPOSObject to CPOSBinData failed",
       [](const CPOSObject& o, bool q) -> CPOSObject {
         return CPOSBinData(o, q);
       }},
      {kRawPointer, "downcast from CPOSObject to CPOSRawPointer failed",
       [](const CPOSObject& o, bool q) -> CPOSObject {
         return CPOSRawPointer(o, q);
       }},
      {kRawPointer, "downcast from CPOSObject to CPOSQEVObjRef failed",
       [](const CPOSObject& o, bool q) -> CPOSObject {
         return CPOSQEVObjRef(o, q);
       }},
      {kArray, "downcast from CPOSObject to CPOSArray failed",
       [](const CPOSObject& o, bool q) -> CPOSObject {
         return CPOSArray(o, q);
       }},
      {kDict, "downcast from CPOSObject to CPOSDict failed",
       [](const CPOSObject& o, bool q) -> CPOSObject {
         return CPOSDict(o, q);
       }},
  };
  for (const Narrowing& narrowing : narrowings) {
    SCOPED_TRACE(narrowing.message);
    // Used for objects of another kind and for the empty handle, which fail alike when the
    // narrowing is not quiet.
    const auto expectRefused = [&](const CPOSObject& object) {
      try {
        narrowing.narrow(object, kRaise);
        ADD_FAILURE() << "accepted";
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), narrowing.message);
      }
    };
    for (int made = 0; made < kKindCount; ++made) {
      const CPOSObject object = Make(static_cast<Kind>(made));
      const QEVContainer c = object.Container();
      if (made == narrowing.kind) {
        const CPOSObject narrowed = narrowing.narrow(object, kRaise);
        EXPECT_EQ(narrowed.Container(), c);
        // The source handle and the narrowed one each hold a reference to the same object;
        // narrowing makes no copy.
        EXPECT_EQ(qevhost::RefCount(c), 2);
        continue;
      }
      EXPECT_TRUE(narrowing.narrow(object, kQuiet).IsEmpty());
      // A refusal must not leave a reference behind, neither quietly here nor with an exception
      // below.
      EXPECT_EQ(qevhost::RefCount(c), 1);
      expectRefused(object);
      EXPECT_EQ(qevhost::RefCount(c), 1);
    }
    // An empty handle stays empty in the quiet case; raising, it is refused like a wrong kind.
    EXPECT_TRUE(narrowing.narrow(CPOSObject(), kQuiet).IsEmpty());
    expectRefused(CPOSObject());
  }
  EXPECT_TRUE(TakeReports().empty());
}

// The procedure NewPOSNumber answered before the test replaced it.
POSNumberNewPOSNumberProc g_realNewNumber = nullptr;
// Set to zero before the part that counts, so that earlier calls do not matter.
int g_newNumberCalls = 0;
// Passes the call on, so the numbers made through it are real ones and the count is the sole
// difference.
QEVContainer QEV_CALL CountingNewNumber(double value) {
  ++g_newNumberCalls;
  return g_realNewNumber(value);
}

TEST_F(ObjectModelTest, HandlesFetchTheirClassTableAgainAfterAnUnregister) {
  // Made before the interface goes away, so the class has already fetched its table and the test
  // covers fetching it again.
  const CPOSNumber kept(1.0);
  const auto rowOf = [&](const char* method, const char* procType) {
    return broker().FindProc(POS_NUMBER_INTERFACE, method, procType);
  };
  // All three procedures are looked up while the interface is still registered; after Unregister
  // the broker could no longer find them.
  g_realNewNumber = reinterpret_cast<POSNumberNewPOSNumberProc>(
      rowOf("NewPOSNumber", "POSNumberNewPOSNumberProc"));
  const QEVProc isNumber = rowOf("IsPOSNumber", "POSNumberIsPOSNumberProc");
  const QEVProc get = rowOf("Get", "POSNumberGetProc");

  broker().Unregister(POS_NUMBER_INTERFACE);
  // Both the exception and its exact text are required; a call that does not raise is recorded as
  // a failure.
  const auto expectFailure = [](auto&& call, const char* message) {
    try {
      call();
      ADD_FAILURE() << message;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), message);
    }
  };
  // A procedure missing after initialisation is the empty-message error of
  // the acquisition, whatever the constructor and its quiet flag.
  expectFailure([] { CPOSNumber(2.0); }, "");
  expectFailure([&] { CPOSNumber(kept, kQuiet); }, "");
  expectFailure([&] { CPOSNumber(kept, kRaise); }, "");
  // The failed constructors took no lasting reference to the number they were to narrow.
  EXPECT_EQ(qevhost::RefCount(kept.Container()), 1);

  // Registered again, with a NewPOSNumber of the test's own: the next
  // constructor fetches the new table and calls through it.
  g_newNumberCalls = 0;
  broker().Register(POS_NUMBER_INTERFACE, "NewPOSNumber",
                    "POSNumberNewPOSNumberProc", &CountingNewNumber);
  // The saved procedures go back unchanged; NewPOSNumber alone is exchanged.
  broker().Register(POS_NUMBER_INTERFACE, "IsPOSNumber",
                    "POSNumberIsPOSNumberProc", isNumber);
  broker().Register(POS_NUMBER_INTERFACE, "Get", "POSNumberGetProc", get);
  const CPOSNumber made(3.0);
  // One call proves that the constructor used the newly registered procedure and not a pointer
  // kept from the first table.
  EXPECT_EQ(g_newNumberCalls, 1);
  EXPECT_EQ(made.Get(), 3.0);
  // A handle from before the change still works with the new table.
  EXPECT_EQ(CPOSNumber(kept).Get(), 1.0);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ObjectModelTest, CloneSharesScalarsAndCopiesContainers) {
  const auto clone = Published<POSObjectCloneProc>(
      POS_OBJECT_INTERFACE, "Clone", "POSObjectCloneProc");
  for (int made = 0; made < kKindCount; ++made) {
    const CPOSObject object = Make(static_cast<Kind>(made));
    // Arrays and dictionaries can be changed through their handles, so a clone needs its own
    // container; for the other kinds the clone is the same object.
    const bool container = made == kArray || made == kDict;
    const QEVContainer answered = clone(object.Container());
    // Takes over the reference that the clone procedure added, for the shared kinds too; without
    // it that reference would leak.
    const qevhost::ContainerRef hold(answered);
    EXPECT_EQ(answered == object.Container(), !container) << made;

    const CPOSObject handle = object.Clone();
    EXPECT_EQ(handle.Container() == object.Container(), !container);
    // For a shared object the three references belong to object, hold and handle. The copy of an
    // array or dictionary is new and belongs to handle alone.
    EXPECT_EQ(qevhost::RefCount(handle.Container()), container ? 1 : 3);
    EXPECT_TRUE(handle.IsEqual(object.Container()));
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ObjectModelTest, InvalidOtherObjectsAreReported) {
  const CPOSObject number = Make(kNumber);
  const auto isEqual = Published<POSObjectIsEqualProc>(
      POS_OBJECT_INTERFACE, "IsEqual", "POSObjectIsEqualProc");
  const auto dump = Published<POSObjectDebugDumpProc>(
      POS_OBJECT_STATICS, "DebugDump", "POSObjectDebugDumpProc");
  const auto dumpWithHeader = Published<POSObjectDebugDumpWithHeaderProc>(
      POS_OBJECT_STATICS, "DebugDumpWithHeader",
      "POSObjectDebugDumpWithHeaderProc");

  // A null on the other side is an error with a report, not just an unequal object.
  EXPECT_EQ(isEqual(number.Container(), nullptr), 0);
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"invalid container"});

  dump(number.Container());
  dumpWithHeader(number.Container(), "header");
  // Dumping a valid object leaves nothing among the reports, so the two found below come from the
  // null calls.
  EXPECT_TRUE(TakeReports().empty());
  dump(nullptr);
  // The null header adds no report of its own; the null container is what gets reported.
  dumpWithHeader(nullptr, nullptr);
  EXPECT_EQ(TakeReports(), (std::vector<std::string>{"invalid container",
                                                     "invalid container"}));
}

TEST_F(ObjectModelTest, ReleasingAnArrayReleasesEachElementOnce) {
  const CPOSNumber kept(1.0);
  {
    const CPOSArray array;
    array.Append(kept);
    array.Append(kept);
    array.Append(CPOSNumber(2.0));
    // The handle holds one reference and the array two, one for each place the number was appended
    // to.
    EXPECT_EQ(qevhost::RefCount(kept.Container()), 3);
  }
  EXPECT_EQ(qevhost::RefCount(kept.Container()), 1);
  // What is left is kept; the array and the number 2, which just the array still held, are gone.
  EXPECT_EQ(broker().live().containers, 1);
}

TEST_F(ObjectModelTest, HandOutGivesTheContainerWithoutReference) {
  CPOSNumber number(3.0);
  const CPOSArray array;
  array.Append(number);
  const QEVContainer c = number.HandOut();
  EXPECT_TRUE(number.IsEmpty());
  EXPECT_EQ(qevhost::RefCount(c), 1);
  CPOSObject().HandOut();  // an empty handle hands out null
}

}  // namespace

namespace {

// Narrowing a handle that is moved in takes over its reference: the source
// is left empty and the count stays as it was, whether the narrowing keeps
// the object or (quietly) refuses it.
TEST_F(ObjectModelTest, NarrowingAMovedHandleTakesOverItsReference) {
  CPOSObject number = CPOSNumber(2.0);
  const QEVContainer c = number.Container();
  ASSERT_EQ(qevhost::RefCount(c), 1);
  // A copy adds a reference; the moves below must not.
  CPOSObject moved = number;
  EXPECT_EQ(qevhost::RefCount(c), 2);
  const CPOSNumber narrowed(std::move(moved));
  // Reading a handle after moving from it is intended here: that it is empty is part of what the
  // handles promise.
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(narrowed.Container(), c);
  // Held by number and narrowed. The reference of moved went over to narrowed instead of being
  // added to.
  EXPECT_EQ(qevhost::RefCount(c), 2);
  EXPECT_EQ(narrowed.Get(), 2.0);

  CPOSObject refused = number;
  const CPOSString notAString(std::move(refused), kQuiet);
  EXPECT_TRUE(refused.IsEmpty());
  EXPECT_TRUE(notAString.IsEmpty());
  // The copy in refused had raised the count to 3; the quiet refusal released that reference.
  EXPECT_EQ(qevhost::RefCount(c), 2);
  CPOSObject raised = number;
  // The same with an exception: the third reference, held by raised, must be given back although
  // no array comes into being.
  EXPECT_THROW(CPOSArray(std::move(raised)), std::exception);
  EXPECT_EQ(qevhost::RefCount(c), 2);

  // The dictionary's typed getters narrow the value they fetched.
  const CPOSDict dict;
  dict.Put("n", number);
  const qevhost::Atom key("n");
  // Held by number, narrowed and the dictionary, which added its own reference since the value was
  // not moved in.
  EXPECT_EQ(qevhost::RefCount(c), 3);
  EXPECT_EQ(dict.GetNumber(key.get()).Get(), 2.0);
  EXPECT_TRUE(dict.GetString(key.get(), kQuiet).IsEmpty());
  // Neither the successful getter nor the refused one leaves a reference behind once its temporary
  // handle is gone.
  EXPECT_EQ(qevhost::RefCount(c), 3);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace

namespace {

// The rows of one interface as the broker holds them, to be registered
// again with one row replaced.
struct Row {
  const char* method;
  const char* procType;
  // Null until Replace fills it in from the broker.
  QEVProc proc;
};

// Given to an interface's method list, it turns each entry into the start values of a Row: the
// name as text, the name of the procedure type and an empty procedure. Type is not needed here.
#define QEV_TEST_ROW(method, procType, Type) {#method, procType, nullptr},

// Both pointers must be set before the wrappers are registered for use, as the wrappers call
// through them without a check.
POSArrayAppendProc g_realAppend = nullptr;
POSDictPutProc g_realPut = nullptr;
int g_wrappedCalls = 0;
// Does the same as the module's procedure but has another address, which is how the handles can
// tell that it is not the module's own.
void QEV_CALL WrappedAppend(QEVContainer array, QEVContainer value) {
  ++g_wrappedCalls;
  g_realAppend(array, value);
}
void QEV_CALL WrappedPut(QEVContainer dict, QEVAtom key, QEVContainer value) {
  ++g_wrappedCalls;
  g_realPut(dict, key, value);
}

// Replace works on a whole interface because Unregister takes just the interface name: to exchange
// one procedure, the others have to be registered again as well. Tests that use it must put the
// module's procedures back before they end.
class MovingHandlesTest : public ObjectModelTest {
 protected:
  // Registers `iface` again with `method` going to `replacement`; answers
  // the procedure it replaced.
  template <size_t N>
  QEVProc Replace(const char* iface, Row (&rows)[N], const char* method,
                  QEVProc replacement) {
    // Stays null when no row has the given method name.
    QEVProc replaced = nullptr;
    for (Row& row : rows) {
      // Looks up all rows first, because after Unregister the broker has nothing left to find.
      row.proc = broker().FindProc(iface, row.method, row.procType);
    }
    broker().Unregister(iface);
    for (const Row& row : rows) {
      // Compares the text; comparing the two pointers would depend on how the literals are stored.
      const bool replace = std::string(row.method) == method;
      if (replace) replaced = row.proc;
      broker().Register(iface, row.method, row.procType,
                        replace ? replacement : row.proc);
    }
    return replaced;
  }
};

// With the module's own Append and Put in the class tables, a moved-in
// value's reference goes into the array or dictionary and the handle is
// left empty; a value that is refused is reported as the procedure reports
// it and released.
TEST_F(MovingHandlesTest, MovedValuesKeepTheirReferenceInTheStructure) {
  const CPOSArray array;
  const CPOSDict dict;
  CPOSObject number = CPOSNumber(1.0);
  const QEVContainer n = number.Container();
  array.Append(std::move(number));
  EXPECT_TRUE(number.IsEmpty());
  // The count never needs to rise: the reference the handle held is now the array's.
  EXPECT_EQ(qevhost::RefCount(n), 1);
  CPOSObject string = CPOSString("s");
  const QEVContainer s = string.Container();
  dict.Put("k", std::move(string));
  EXPECT_TRUE(string.IsEmpty());
  EXPECT_EQ(qevhost::RefCount(s), 1);
  const qevhost::Atom key("k");
  CPOSObject replacing = CPOSNumber(2.0);
  // Uses the overload that takes an atom, where the string above went in under a text key. The
  // string is replaced and destroyed, so s must not be used from here on.
  dict.Put(key.get(), std::move(replacing));
  EXPECT_EQ(Describe(dict), "<k:2>");
  EXPECT_EQ(Describe(array), "[1]");
  EXPECT_TRUE(TakeReports().empty());

  // An empty handle has no container to pass on, so the procedure refuses it just as it refuses
  // null.
  array.Append(CPOSObject());
  dict.Put("e", CPOSObject());
  EXPECT_EQ(TakeReports(), (std::vector<std::string>{"invalid container",
                                                     "invalid container"}));
  EXPECT_EQ(array.Count(), 1u);
  EXPECT_EQ(Describe(dict), "<k:2>");
  // The cast picks the atom overload; a bare nullptr would fit the text overload too.
  dict.Put(static_cast<QEVAtom>(nullptr), CPOSNumber(3.0));
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"invalid argument"});
  // The array, the dictionary and the numbers 1 and 2. The replaced string is gone, and so is the
  // refused 3, whose reference was not lost with the failed Put.
  EXPECT_EQ(broker().live().containers, 4);
}

// Through procedures of another client the handles pass the container and
// keep their own reference.
TEST_F(MovingHandlesTest, MovedValuesStayWithTheHandleForForeignProcedures) {
  // The rows outlive the inner block, as they are needed again at the end to restore the
  // interfaces.
  Row arrayRows[] = {POS_ARRAY_METHODS(QEV_TEST_ROW)};
  Row dictRows[] = {POS_DICT_METHODS(QEV_TEST_ROW)};
  // The answer of Replace is the module's own Append, which the wrapper calls and which is
  // registered again at the end.
  g_realAppend = reinterpret_cast<POSArrayAppendProc>(
      Replace(POS_ARRAY_INTERFACE, arrayRows, "Append",
              reinterpret_cast<QEVProc>(&WrappedAppend)));
  g_realPut = reinterpret_cast<POSDictPutProc>(
      Replace(POS_DICT_INTERFACE, dictRows, "Put",
              reinterpret_cast<QEVProc>(&WrappedPut)));
  g_wrappedCalls = 0;
  {
    const CPOSArray array;
    const CPOSDict dict;
    CPOSObject number = CPOSNumber(1.0);
    array.Append(std::move(number));
    // Stops the test if the handle was emptied, since the lines below use its container.
    ASSERT_FALSE(number.IsEmpty());
    // One reference is the handle's and one was added by Append. Had the handle given its own
    // away, the array's extra one would never be released.
    EXPECT_EQ(qevhost::RefCount(number.Container()), 2);
    dict.Put("k", std::move(number));
    ASSERT_FALSE(number.IsEmpty());
    // The handle, the array and the dictionary. The same handle can be moved in twice, as the
    // first call left it filled.
    EXPECT_EQ(qevhost::RefCount(number.Container()), 3);
    // Shows that both handles really called the replaced procedures and did not go around them.
    EXPECT_EQ(g_wrappedCalls, 2);
    EXPECT_EQ(Describe(array), "[1]");
    EXPECT_EQ(Describe(dict), "<k:1>");
  }
  // With the handles of the block gone nothing remains, so each reference that was added has been
  // released once.
  EXPECT_EQ(broker().live().containers, 0);
  EXPECT_TRUE(TakeReports().empty());
  // The module's own rows again, for the fixture's termination.
  Replace(POS_ARRAY_INTERFACE, arrayRows, "Append",
          reinterpret_cast<QEVProc>(g_realAppend));
  // Looks the rows up again before registering them, so the wrapper is what Replace now answers;
  // that answer is not needed.
  Replace(POS_DICT_INTERFACE, dictRows, "Put",
          reinterpret_cast<QEVProc>(g_realPut));
}

}  // namespace
