// The module driven by a host of independent design (foreign_broker.h):
// loaded from its file, initialised, used through the broker only,
// terminated and unloaded, after which the host has nothing alive.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foreign_host/foreign_broker.h"
#include "qev/qev.h"
#include "support/scratch_directory.h"

namespace {

using foreign::ForeignBroker;

// A procedure table found through the broker, one field per method.
#define QEV_TABLE_FIELD(method, procType, Type) Type method = nullptr;
// The method token serves twice, as the field's name and, stringized, as the lookup text. The line
// uses the constructor parameter `broker`, so it expands only inside that constructor.
#define QEV_TABLE_FIND(method, procType, Type) \
  method = broker.Find<Type>(kInterface, #method, procType);
// METHODS is a list macro that applies its argument to each method row, once to declare the fields
// and once to fill them. Each construction looks every method up again, so a table reflects the
// rows filed at that moment and must not be kept across Terminate.
#define QEV_TABLE(Name, IFACE, METHODS)                              \
  struct Name {                                                      \
    static constexpr const char* kInterface = IFACE;                 \
    METHODS(QEV_TABLE_FIELD)                                         \
    explicit Name(ForeignBroker& broker) { METHODS(QEV_TABLE_FIND) } \
  }

// The broker serves this table and the next three itself, so they do not depend on the module
// being initialised.
QEV_TABLE(Containers, QEV_CONTAINER_INTERFACE, QEV_CONTAINER_METHODS);
QEV_TABLE(Strings, QEV_STRING_INTERFACE, QEV_STRING_METHODS);
QEV_TABLE(Errors, QEV_ERROR_INTERFACE, QEV_ERROR_METHODS);
QEV_TABLE(Buffers, QEV_SHARED_BUFF_INTERFACE, QEV_SHARED_BUFF_METHODS);
// The rows behind this table and the ones below are filed by the module, so build them only
// between a successful initialize_ and Terminate.
QEV_TABLE(Statics, POS_OBJECT_STATICS, POS_OBJECT_STATICS_METHODS);
QEV_TABLE(Numbers, POS_NUMBER_INTERFACE, POS_NUMBER_METHODS);
QEV_TABLE(PosStrings, POS_STRING_INTERFACE, POS_STRING_METHODS);
QEV_TABLE(BinDatas, POS_BIN_DATA_INTERFACE, POS_BIN_DATA_METHODS);
QEV_TABLE(Arrays, POS_ARRAY_INTERFACE, POS_ARRAY_METHODS);
QEV_TABLE(Dicts, POS_DICT_INTERFACE, POS_DICT_METHODS);
QEV_TABLE(Iterators, POS_DICT_ITERATOR_INTERFACE, POS_DICT_ITERATOR_METHODS);
QEV_TABLE(Streamers, POS_STREAMER_INTERFACE, POS_STREAMER_METHODS);
QEV_TABLE(Validators, POS_VALIDATOR_INTERFACE, POS_VALIDATOR_METHODS);
QEV_TABLE(StructValidators, POS_STRUCT_VALIDATOR_INTERFACE,
          POS_STRUCT_VALIDATOR_METHODS);
QEV_TABLE(Dirs, QEV_UTILS_DIR_INTERFACE, QEV_UTILS_DIR_METHODS);
QEV_TABLE(TempFiles, QEV_UTILS_TEMP_FILE_STREAM_FACTORY,
          QEV_UTILS_TEMP_FILE_STREAM_METHODS);

#define QEV_TEST_NAME_ROW(name) name,
// Each row expands to a name and a comma; the trailing comma is legal in an initializer list. A
// set makes comparison with ForeignInterfaces() independent of order.
const std::set<std::string> kModuleInterfaces = {
    QEV_UTILS_MODULE_INTERFACES(QEV_TEST_NAME_ROW)};
#undef QEV_TEST_NAME_ROW

// Messages delivered to the validator's error procedure.
std::vector<std::string> g_messages;
// The procedure takes no client data, so the messages go to a global. It only appends, so a test
// must clear g_messages before it checks a new run.
void QEV_CALL CollectMessage(const char* message) {
  // A std::string must not be built from a null pointer, so null is recorded as visible text that
  // no expected list contains.
  g_messages.push_back(message ? message : "(null)");
}

// Rejects odd numbers with a message and 4 with none; the client data is the
// broker, whose fresh buffers hold garbage.
int32_t QEV_CALL RejectOddAndFour(QEVContainer value, QEVAtom,
                                  QEVSharedBuff errorBuffer, void* clientData) {
  // This is the pointer given to RegisterCallbackProc, so that call must pass a ForeignBroker and
  // nothing else.
  ForeignBroker& broker = *static_cast<ForeignBroker*>(clientData);
  const double number = Numbers(broker).Get(value);
  // Returns before the buffer is touched, so whatever text the caller then delivers does not come
  // from this procedure.
  if (number == 4) return 0;
  // The remainder is compared with 0, not 1, because it is -1 for negative odd numbers: -3 is
  // rejected just like 3, while 2 is accepted here.
  if (static_cast<int>(number) % 2 == 0) return 1;
  char* text = static_cast<char*>(Buffers(broker).GetBuffer(errorBuffer));
  // The write is bounded by the buffer's own size and is terminated by snprintf. %g prints 3 as
  // "3", which gives "3 is odd".
  std::snprintf(text, Buffers(broker).GetSize(errorBuffer), "%g is odd",
                number);
  return 0;
}

// The system's loader, used directly as any host would: the module's file is
// opened, its exports are looked up by name, and it is closed again.
#if defined(_WIN32)
void* OpenModule(const char* path) {
  return reinterpret_cast<void*>(LoadLibraryA(path));
}
void* FindExport(void* module, const char* name) {
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(module), name));
}
bool CloseModule(void* module) {
  // FreeLibrary answers nonzero for success and dlclose zero; both versions of this function turn
  // that into true for success.
  return FreeLibrary(static_cast<HMODULE>(module)) != 0;
}
// The code belongs to the thread's latest failing system call, so ask for it before calling
// anything else that may replace it.
std::string LoaderError() { return "error " + std::to_string(GetLastError()); }
#else
void* OpenModule(const char* path) {
  // RTLD_NOW resolves the module's undefined symbols here, so a missing one fails in SetUp instead
  // of at some later call. RTLD_LOCAL keeps its symbols out of the lookup for other libraries,
  // which leaves dlsym on this handle as the way in.
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
void* FindExport(void* module, const char* name) {
  return dlsym(module, name);
}
bool CloseModule(void* module) { return dlclose(module) == 0; }
std::string LoaderError() {
  // dlerror clears the pending message as it returns it, so a second call would yield null. Null
  // becomes empty text because a std::string cannot be built from it.
  const char* message = dlerror();
  return message != nullptr ? message : "";
}
#endif

// Runs each test between loading and unloading the module, with a fresh broker around both.
// Whatever a test obtains is either registered in held_ or atoms_ or released by the test itself;
// otherwise the final count of live handles fails it.
class ForeignHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The broker must exist before initialize_ runs, because the static Lookup reaches it through
    // the process-wide pointer.
    broker_.reset(new ForeignBroker);
    module_ = OpenModule(QEV_MODULE_FILE);
    // A fatal failure here skips the test body, but TearDown still runs. It therefore has to cope
    // with a null module_ and with initialized_ still false.
    ASSERT_NE(module_, nullptr) << LoaderError();
    version_ = Export<QEVUtilsGetVersionProc>(QEV_UTILS_GET_VERSION_EXPORT);
    initialize_ = Export<QEVUtilsInitializeProc>(QEV_UTILS_INITIALIZE_EXPORT);
    terminate_ = Export<QEVUtilsTerminateProc>(QEV_UTILS_TERMINATE_EXPORT);
    ASSERT_TRUE(version_ && initialize_ && terminate_);
    ASSERT_EQ(initialize_(&ForeignBroker::Lookup), 1);
    initialized_ = true;
  }

  void TearDown() override {
    // References go back while the module is still initialised and loaded, since destroying its
    // objects runs code that lives in it.
    for (QEVContainer held : held_) Containers(broker()).Release(held);
    for (QEVAtom atom : atoms_) Strings(broker()).DeleteStringAtom(atom);
    // Must come before CloseModule: terminate_ points into the module and is invalid once the
    // library is unmapped.
    Terminate();
    if (module_) {
      EXPECT_TRUE(CloseModule(module_)) << LoaderError();
    }
    // Counted only after termination and unloading, so that handles the module keeps for itself
    // while running, such as the signatures of cached tables, have had their chance to be
    // released.
    EXPECT_TRUE(broker_->live().AllZero()) << broker_->live();
    EXPECT_EQ(broker_->dead_handle_uses(), 0u);
    EXPECT_EQ(broker_->unexpected_calls(), 0u);
    // TakeReports empties the list, so a test that provokes a report has to take it itself;
    // anything left over fails here.
    EXPECT_EQ(broker_->TakeReports(), std::vector<std::string>{});
    broker_.reset();
  }

  template <typename Proc>
  Proc Export(const char* name) {
    return reinterpret_cast<Proc>(FindExport(module_, name));
  }

  // The flag makes a second call harmless: a test may terminate early and TearDown still calls
  // this. A test that initialises again must set the flag again.
  void Terminate() {
    if (initialized_) terminate_();
    initialized_ = false;
  }

  ForeignBroker& broker() { return *broker_; }

  // Keeps one reference to the container until the test ends.
  QEVContainer Hold(QEVContainer container) {
    // New objects start with no reference, so this one keeps the container alive. Holding the same
    // container twice is balanced, because held_ gets one entry per reference and TearDown
    // releases entry by entry.
    EXPECT_NE(Containers(broker()).AddRef(container), 0);
    held_.push_back(container);
    return container;
  }
  // References are counted on the container, so the stream is converted for the call and converted
  // back for the caller.
  QEVStream Hold(QEVStream stream) {
    return QEVContainerAsStream(Hold(QEVStreamAsContainer(stream)));
  }

  // An atom that lives until the test ends.
  QEVAtom Atom(const char* text) {
    QEVAtom atom = Strings(broker()).NewStringAtom(text);
    // One entry per call, even when the same text is asked for repeatedly, so each NewStringAtom
    // is matched by one DeleteStringAtom.
    atoms_.push_back(atom);
    return atom;
  }

  // Success means an object and an untouched error position. On failure the test is marked as
  // failed and null is returned, so the caller carries on with a null container.
  QEVContainer Parse(const char* text) {
    const char* error = nullptr;
    QEVContainer object = Statics(broker()).CreateFromText(text, &error);
    EXPECT_NE(object, nullptr) << text;
    EXPECT_EQ(error, nullptr) << text;
    return object ? Hold(object) : nullptr;
  }

  // A method of the container's interface, found under its signature.
  template <typename Proc>
  Proc Method(QEVContainer container, const char* method,
              const char* procType) {
    // The procedure comes back through the out parameter and the error as the result. This host
    // answers a missing method with an error and a null procedure, so a caller of Method must not
    // call the result after a failure.
    QEVProc proc = nullptr;
    QEVError error = Containers(broker()).GetMethod(
        &proc, container, Atom(method), Atom(procType), 0);
    EXPECT_EQ(error, nullptr) << method;
    Errors(broker()).Release(error);
    return reinterpret_cast<Proc>(proc);
  }

  // The method is taken from the first container's interface, and only the answer 1 counts as
  // equal.
  bool IsEqual(QEVContainer a, QEVContainer b) {
    return Method<POSObjectIsEqualProc>(a, "IsEqual", "POSObjectIsEqualProc")(
               a, b) == 1;
  }

  // The error's message, component and ID; releases the error.
  std::string Describe(QEVError error) {
    if (!error) return "no error";
    Errors errors(broker());
    Strings strings(broker());
    // The text is copied before the release below, because the message and component strings are
    // reached through the error. The form is "message [component id]", for example "file streams
    // refused [ForeignHost " followed by the value of EACCES and "]".
    const std::string text =
        std::string(strings.GetCString(errors.GetErrorMessage(error))) + " [" +
        strings.GetCString(errors.GetComponent(error)) + " " +
        std::to_string(errors.GetID(error)) + "]";
    errors.Release(error);
    return text;
  }

  std::unique_ptr<ForeignBroker> broker_;
  void* module_ = nullptr;
  QEVUtilsGetVersionProc version_ = nullptr;
  QEVUtilsInitializeProc initialize_ = nullptr;
  QEVUtilsTerminateProc terminate_ = nullptr;
  bool initialized_ = false;
  std::vector<QEVContainer> held_;
  std::vector<QEVAtom> atoms_;
};

TEST_F(ForeignHostTest,
       InitializeRegistersTheFifteenInterfacesAndTerminateRemovesThem) {
  EXPECT_EQ(version_(), QEV_UTILS_VERSION);
  EXPECT_EQ(broker().ForeignInterfaces(), kModuleInterfaces);
  // Initialising a running module again is refused with 0, and initialized_ stays true because the
  // first run is still in force.
  EXPECT_EQ(initialize_(&ForeignBroker::Lookup), 0);

  Terminate();
  EXPECT_TRUE(broker().ForeignInterfaces().empty());
  const std::vector<std::string>& gone = broker().unregistered();
  EXPECT_EQ(std::set<std::string>(gone.begin(), gone.end()), kModuleInterfaces);
  // Equal sets alone would hide duplicates; with the equal size as well, each interface was
  // unregistered exactly once.
  EXPECT_EQ(gone.size(), kModuleInterfaces.size());

  // A terminated module starts again on the same host.
  ASSERT_EQ(initialize_(&ForeignBroker::Lookup), 1);
  // Without this, TearDown would skip terminate_ for the second run and unload a module that is
  // still registered.
  initialized_ = true;
  EXPECT_EQ(broker().ForeignInterfaces(), kModuleInterfaces);
  EXPECT_EQ(Numbers(broker()).Get(Parse("4.5")), 4.5);
}

TEST_F(ForeignHostTest, PropertyObjectsWorkThroughThePublishedProcedures) {
  Numbers numbers(broker());
  PosStrings strings(broker());
  Arrays arrays(broker());
  Dicts dicts(broker());
  Iterators iterators(broker());

  QEVContainer number = Hold(numbers.NewPOSNumber(-2.5));
  QEVContainer text = Hold(strings.NewPOSString("caf\xc3\xa9"));
  EXPECT_EQ(numbers.IsPOSNumber(number), 1);
  EXPECT_EQ(numbers.IsPOSNumber(text), 0);
  EXPECT_EQ(numbers.Get(number), -2.5);
  EXPECT_STREQ(strings.Get(text), "caf\xc3\xa9");

  QEVContainer array = Hold(arrays.NewPOSArray());
  arrays.Append(array, number);
  arrays.Append(array, text);
  // The array holds two elements here, so writing index 3 fills index 2 with null and raises the
  // count to 4.
  arrays.SetAt(array, 3, numbers.NewPOSNumber(7));
  EXPECT_EQ(arrays.Count(array), 4u);
  EXPECT_EQ(arrays.GetAt(array, 1), text);
  EXPECT_EQ(arrays.GetAt(array, 2), nullptr);
  // Removal shifts the rest down: the text moves from index 1 to 0, the null to 1 and the number 7
  // from 3 to 2.
  arrays.Remove(array, 0);
  EXPECT_EQ(arrays.Count(array), 3u);
  EXPECT_EQ(numbers.Get(arrays.GetAt(array, 2)), 7.0);

  // Growth through Realloc, which this host always moves. The objects'
  // method table is cached under their signature: no further GetMethod.
  const size_t methodLookups = broker().method_lookups();
  QEVContainer many = Hold(arrays.NewPOSArray());
  for (int i = 0; i < 300; ++i) arrays.Append(many, numbers.NewPOSNumber(i));
  EXPECT_EQ(broker().method_lookups(), methodLookups);
  ASSERT_EQ(arrays.Count(many), 300u);
  // Samples indices 0, 37, 74 and so on up to 296, which covers elements stored before and after
  // the later growth steps.
  for (uint32_t i = 0; i < 300; i += 37) {
    EXPECT_EQ(numbers.Get(arrays.GetAt(many, i)), i);
  }

  QEVContainer dict = Hold(dicts.NewPOSDict());
  for (const char* key : {"b", "a", "c", "B", "ab"}) {
    dicts.Put(dict, Atom(key), strings.NewPOSString(key));
  }
  dicts.Put(dict, Atom("list"), array);
  dicts.Remove(dict, Atom("c"));
  EXPECT_EQ(dicts.Get(dict, Atom("c")), nullptr);
  EXPECT_STREQ(strings.Get(dicts.Get(dict, Atom("ab"))), "ab");

  std::vector<std::string> keys;
  QEVContainer iterator = Hold(iterators.NewPOSDictIterator(dict));
  for (iterators.Begin(iterator); !iterators.IsDone(iterator);
       iterators.Next(iterator)) {
    keys.push_back(iterators.CurKey(iterator));
  }
  // Keys come out in byte order, not insertion order: "B" precedes the lower-case letters, "a"
  // precedes its extension "ab", and the removed "c" is absent.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "b", "list"}));

  // The dictionary shares the array instead of copying it, and the earlier Remove left the text at
  // index 0, so the very same container comes back. Index 9 is past the end and yields null
  // without a report.
  EXPECT_EQ(dicts.DeepGet(dict, Atom("list[0]")), text);
  EXPECT_EQ(dicts.DeepGet(dict, Atom("list[9]")), nullptr);
  // The path walks dictionary x, then its array y, skips element 0 (the number 5) and reads z from
  // the dictionary at index 1.
  QEVContainer nested = Parse("<x <y [5 <z (deep)>]>>");
  EXPECT_STREQ(strings.Get(dicts.DeepGet(nested, Atom("x.y[1].z"))), "deep");
  // Every object was found through its primary-instance record.
  EXPECT_EQ(broker().instance_lookups(), 0u);
  EXPECT_EQ(broker().TakeReports(), std::vector<std::string>{});
}

TEST_F(ForeignHostTest, CloneAndIsEqualAreFoundUnderTheHostsSignature) {
  QEVContainer original = Parse("< a 1 b [(x y) 2] c < d `00e9` > >");
  auto clone =
      Method<POSObjectCloneProc>(original, "Clone", "POSObjectCloneProc");
  ASSERT_NE(clone, nullptr);
  QEVContainer copy = Hold(clone(original));
  EXPECT_NE(copy, original);
  EXPECT_TRUE(IsEqual(original, copy));

  // Changing only the copy must make the two unequal, which shows that the clone has a dictionary
  // of its own.
  Dicts(broker()).Put(copy, Atom("a"), Numbers(broker()).NewPOSNumber(2));
  EXPECT_FALSE(IsEqual(original, copy));

  // The methods of a number are found as alike as those of a dictionary.
  QEVContainer number = Parse("3");
  EXPECT_TRUE(
      IsEqual(number, Hold(Method<POSObjectCloneProc>(
                          number, "Clone", "POSObjectCloneProc")(number))));

  const char* text = "<a 1 b [2";
  // On a parse failure this points into the caller's text, anywhere from its first byte up to and
  // including the terminating null, so it is valid only as long as that text.
  const char* where = nullptr;
  EXPECT_EQ(Statics(broker()).CreateFromText(text, &where), nullptr);
  ASSERT_NE(where, nullptr);
  EXPECT_GE(where, text);
  EXPECT_LE(where, text + std::strlen(text));
  // Drops whatever the failed parse reported, since TearDown accepts no leftover reports.
  broker().TakeReports();
}

// The exact bytes for the object parsed from "<b [x 2] a 1>": the version text, a space, then the
// object with its keys sorted, so "a" comes before "b". The spaces before the line breaks are part
// of the format.
constexpr char kGolden[] =
    "POSStreamerTypeA_Version1.0 "
    "<\n\t\"a\" #1 \n\t\"b\" [\n\t\t\"x\"\n\t\t#2 \n\t]\n>";

TEST_F(ForeignHostTest, StreamerWritesAndReadsTheHostsMemoryStreams) {
  Streamers streamers(broker());
  QEVContainer streamer = Hold(streamers.NewPOSStreamer());
  QEVContainer object = Parse("<b [x 2] a 1>");

  // The module keeps the signatures of the tables it caches, so that no
  // signature text is recycled under a cached table while the stream dies.
  const size_t containers = broker().live().containers;
  // This stream is not held but gets one reference by hand, so that the Release below destroys it
  // in the middle of the test. The equal container count afterwards shows that Serialize kept no
  // reference to it.
  QEVContainer gone = QEVStreamAsContainer(broker().NewMemoryStream(""));
  Containers(broker()).AddRef(gone);
  EXPECT_EQ(streamers.Serialize(streamer, QEVContainerAsStream(gone), object,
                                nullptr),
            1);
  Containers(broker()).Release(gone);
  EXPECT_EQ(broker().live().containers, containers);
  EXPECT_TRUE(broker().HasAtom("sig/ForeignStream"));

  QEVStream out = Hold(broker().NewMemoryStream(""));
  EXPECT_EQ(streamers.Serialize(streamer, out, object, nullptr), 1);
  EXPECT_EQ(broker().MemoryStreamBytes(out), kGolden);

  // After the unregister counter moves, the cached tables are fetched again.
  broker().Unregister("AnInterfaceNobodyRegistered");
  QEVStream again = Hold(broker().NewMemoryStream(""));
  EXPECT_EQ(streamers.Serialize(streamer, again, object, nullptr), 1);
  EXPECT_EQ(broker().MemoryStreamBytes(again), kGolden);

  // Reads stop after each object, even though Read hands out 7 bytes at most.
  QEVStream in = Hold(broker().NewMemoryStream(std::string(kGolden) + kGolden));
  // The second pass succeeds only if the first left the stream exactly at the second version text;
  // reading ahead would swallow part of it.
  for (int i = 0; i < 2; ++i) {
    QEVContainer read = streamers.Deserialize(streamer, in);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(IsEqual(object, Hold(read)));
  }

  // Larger than the writer's buffer, with every kind that reads back.
  QEVContainer big = Parse("<u `00e94E2d` n [0.1 -3e-7 12345678] e <>>");
  Dicts(broker()).Put(
      big, Atom("s"),
      PosStrings(broker()).NewPOSString(std::string(1500, 'q').c_str()));
  // The length is passed separately because these are raw bytes, not text; 41 is not a multiple of
  // 4, so the last group is incomplete if the writer works in words.
  const std::string bytes(41, '\xfe');
  Dicts(broker()).Put(
      big, Atom("b"),
      BinDatas(broker()).NewPOSBinData("img", bytes.data(),
                                       static_cast<uint32_t>(bytes.size())));
  QEVStream round = Hold(broker().NewMemoryStream(""));
  ASSERT_EQ(streamers.Serialize(streamer, round, big, nullptr), 1);
  EXPECT_GT(broker().MemoryStreamBytes(round).size(), 1500u);
  // Writing leaves a stream positioned at its end, so the bytes are copied into a new one that
  // starts at the beginning.
  QEVStream back =
      Hold(broker().NewMemoryStream(broker().MemoryStreamBytes(round)));
  QEVContainer read = Hold(streamers.Deserialize(streamer, back));
  EXPECT_TRUE(IsEqual(big, read));
}

TEST_F(ForeignHostTest, ValidatorDeliversTheMessagesOfAFailingValue) {
  StructValidators structs(broker());
  Validators validators(broker());
  QEVContainer schema = Parse("< T < category array membertype int > >");
  g_messages.clear();
  EXPECT_EQ(structs.ValidateSchema(schema, CollectMessage), 1);
  EXPECT_TRUE(g_messages.empty());

  QEVContainer validator = Hold(structs.NewPOSStructValidator(schema));
  // Validation goes on after the first bad element: 1 passes, a has the wrong type and 2.5 is a
  // number but not whole. Hence two messages, each prefixed with the element's index.
  EXPECT_EQ(validators.Validate(validator, Parse("[1 a 2.5]"), Atom("T"),
                                CollectMessage),
            0);
  EXPECT_EQ(g_messages,
            (std::vector<std::string>{"[1]: Expected INT was of invalid type",
                                      "[2]: INT was not a whole number"}));
  g_messages.clear();
  EXPECT_EQ(
      validators.Validate(validator, Parse("[1 2]"), Atom("T"), CollectMessage),
      1);
  EXPECT_TRUE(g_messages.empty());

  // A callback's text comes from the host's shared buffer; one that writes
  // nothing gives an empty message, whatever the buffer held before.
  QEVContainer withCallback = Hold(structs.NewPOSStructValidator(
      Parse("< L < category array membertype E > E < category int > >")));
  // E is the member type of L, so the callback runs once per element: 3 is rejected with text, 2
  // is accepted, and 4 is rejected with none, which leaves only the prefix "[2]: ".
  structs.RegisterCallbackProc(withCallback, Atom("E"), RejectOddAndFour,
                               &broker());
  EXPECT_EQ(validators.Validate(withCallback, Parse("[3 2 4]"), Atom("L"),
                                CollectMessage),
            0);
  EXPECT_EQ(g_messages, (std::vector<std::string>{"[0]: 3 is odd", "[2]: "}));
}

TEST_F(ForeignHostTest, DirectoryUtilitiesWorkOnTheTemporaryDirectory) {
  qev_test::ScratchDirectory scratch;
  Dirs dirs(broker());
  Strings strings(broker());
  QEVContainer dir = nullptr;
  ASSERT_EQ(dirs.GetTempDir(&dir), nullptr);
  Hold(dir);

  QEVAtom first = nullptr;
  QEVAtom second = nullptr;
  // The file is created along with the name, as the directory listing below shows; that is why the
  // second call moves on from 0000 to 0001.
  ASSERT_EQ(dirs.CreateUniqueFilename(&first, dir, Atom("fh"), Atom("txt")),
            nullptr);
  ASSERT_EQ(dirs.CreateUniqueFilename(&second, dir, Atom("fh"), Atom("txt")),
            nullptr);
  // Atoms returned through out parameters belong to the caller, so they join the list that
  // TearDown deletes.
  atoms_.push_back(first);
  atoms_.push_back(second);
  EXPECT_STREQ(strings.GetCString(first), "fh0000.txt");
  EXPECT_STREQ(strings.GetCString(second), "fh0001.txt");
  EXPECT_EQ(scratch.Entries(),
            (std::vector<std::string>{"fh0000.txt", "fh0001.txt"}));

  QEVAtom path = nullptr;
  ASSERT_EQ(dirs.GetFilePathSpec(&path, dir, first), nullptr);
  atoms_.push_back(path);
  EXPECT_EQ(std::string(strings.GetCString(path)),
            scratch.PathOf("fh0000.txt"));

  // Starts at 2, which is neither answer, so a call that succeeded without writing its result
  // would be noticed.
  unsigned char exists = 2;
  EXPECT_EQ(dirs.Rename(dir, first, Atom("moved.txt")), nullptr);
  EXPECT_EQ(dirs.FileExists(&exists, dir, first), nullptr);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(dirs.FileExists(&exists, dir, Atom("moved.txt")), nullptr);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(dirs.Delete(dir, Atom("moved.txt")), nullptr);
  EXPECT_EQ(dirs.Delete(dir, second), nullptr);
  EXPECT_TRUE(scratch.Entries().empty());

  QEVError missing = dirs.Delete(dir, Atom("moved.txt"));
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(strings.GetCString(Errors(broker()).GetComponent(missing)),
               "QEVUtilsDir");
  EXPECT_EQ(Errors(broker()).GetID(missing), ENOENT);
  Errors(broker()).Release(missing);

  // A null file name is answered with an error carrying EINVAL (22), not with a report; Describe
  // also releases that error.
  EXPECT_EQ(Describe(dirs.FileExists(&exists, dir, nullptr)),
            "QEVUtilsDirImpl::FileExists: Invalid argument [QEVUtilsDir 22]");
}

TEST_F(ForeignHostTest, TempFileStreamsGoThroughTheHostsFileFactory) {
  qev_test::ScratchDirectory scratch;
  TempFiles temp(broker());
  Streamers streamers(broker());
  QEVContainer streamer = Hold(streamers.NewPOSStreamer());
  QEVContainer object = Parse("<b [x 2] a 1>");

  QEVStream stream = nullptr;
  ASSERT_EQ(temp.NewTempFileStream(&stream, "ts", "tmp", "w+b"), nullptr);
  ASSERT_NE(stream, nullptr);
  // Not Hold: the test has to drop the last reference itself, while the scratch directory still
  // exists, to watch the file disappear. The local directory object is gone by the time TearDown
  // runs.
  Containers(broker()).AddRef(QEVStreamAsContainer(stream));
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"ts0000.tmp"});
  EXPECT_EQ(broker().live().files, 1u);

  ASSERT_EQ(streamers.Serialize(streamer, stream, object, nullptr), 1);
  auto seek = Method<QEVStreamSeekProc>(QEVStreamAsContainer(stream), "Seek",
                                        "QEVPositionableStreamSeekProc");
  // Deserialize reads from the current position, which Serialize left after the object it wrote,
  // so go back to the start first.
  ASSERT_EQ(seek(stream, 0, 0), nullptr);
  QEVContainer read = Hold(streamers.Deserialize(streamer, stream));
  EXPECT_TRUE(IsEqual(object, read));

  QEVStream fork = nullptr;
  auto createRewindable =
      Method<QEVStreamCreateIndependentlyRewindableStreamProc>(
          QEVStreamAsContainer(stream), "CreateIndependentlyRewindableStream",
          "QEVRewindableStreamCreateIndependentlyRewindableStreamProc");
  EXPECT_EQ(Describe(createRewindable(stream, &fork)),
            "TempFileStream::CreateIndependentlyPositionableStream not "
            "implemented [ 0]");
  EXPECT_EQ(fork, nullptr);

  // The last reference goes here, which closes the host's file and removes it from the directory.
  Containers(broker()).Release(QEVStreamAsContainer(stream));
  EXPECT_TRUE(scratch.Entries().empty());
  EXPECT_EQ(broker().live().files, 0u);

  // The host refusing the file, its mode or the client stream leaves no
  // file, no stream and (checked at the end) nothing alive.
  struct Refusal {
    bool refuseFile;
    bool refuseClient;
    const char* mode;
    const char* message;
    int id;
  };
  // The rows fail at successive stages. The first two stop at the host's file factory; in the
  // third the file is already open when the client stream is refused, so destroying the client's
  // object has to close and delete it.
  const Refusal kRefusals[] = {
      {true, false, "w+b", "file streams refused", EACCES},
      {false, false, "rw", "unknown open mode", EINVAL},
      {false, true, "w+b", "client streams refused", EAGAIN},
  };
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.message);
    // Both flags are set on each pass, so one row's refusal cannot carry over into the next.
    broker().set_refuse_file_streams(r.refuseFile);
    broker().set_refuse_client_streams(r.refuseClient);
    QEVStream none = nullptr;
    EXPECT_EQ(
        Describe(temp.NewTempFileStream(&none, "ts", "tmp", r.mode)),
        std::string(r.message) + " [ForeignHost " + std::to_string(r.id) + "]");
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(scratch.Entries().empty());
    EXPECT_EQ(broker().live().files, 0u);
  }
  broker().set_refuse_file_streams(false);
  broker().set_refuse_client_streams(false);
}

TEST_F(ForeignHostTest, FailuresAreReportedWithTheDocumentedTexts) {
  Streamers streamers(broker());
  StructValidators structs(broker());
  Validators validators(broker());
  QEVContainer streamer = Hold(streamers.NewPOSStreamer());
  QEVContainer validator = Hold(structs.NewPOSStructValidator(Parse("<>")));
  QEVContainer number = Parse("1");

  struct Case {
    const char* expected;
    // Makes the failing call and returns true if its own result shows the failure; the report is
    // checked separately. The lambdas capture locals by reference, so they may run only within
    // this test body.
    std::function<bool()> fails;
  };
  const Case kCases[] = {
      {"invalid argument",
       [&] { return PosStrings(broker()).NewPOSString(nullptr) == nullptr; }},
      {"StreamerBase::LookupStreamer unrecognized version",
       [&] {
         return !streamers.Deserialize(
             streamer, Hold(broker().NewMemoryStream("NoSuchVersion <\n>")));
       }},
      {"cannot stream an infinite or NaN number",
       [&] {
         return streamers.Serialize(
                    streamer, Hold(broker().NewMemoryStream("")),
                    Hold(Numbers(broker()).NewPOSNumber(std::nan(""))),
                    nullptr) == 0;
       }},
      {"Cannot meaningfully read in a raw pointer (write is for debugging "
       "only)",
       [&] {
         return !streamers.Deserialize(
             streamer, Hold(broker().NewMemoryStream(
                           "POSStreamerTypeA_Version1.0 $0000ABCD ")));
       }},
      // The broker's own error for a container that holds no validator.
      {"not a live container",
       [&] {
         return validators.Validate(nullptr, number, Atom("int"),
                                    CollectMessage) == 0;
       }},
      {"Validator type name is null",
       [&] {
         return validators.Validate(validator, number, nullptr,
                                    CollectMessage) == 0;
       }},
      // The broker's own error for a missing method, passed on.
      {"GetMethod: no such method",
       [&] {
         // A number's container is passed off as a stream. Its interface has no stream methods, so
         // the lookup fails and Serialize returns 0.
         return streamers.Serialize(streamer, QEVContainerAsStream(number),
                                    number, nullptr) == 0;
       }},
      {"GetMethod: no such method",
       [&] {
         QEVContainer array = Hold(Arrays(broker()).NewPOSArray());
         Arrays(broker()).Append(
             array, QEVStreamAsContainer(Hold(broker().NewMemoryStream(""))));
         // A memory stream is a container but lacks the methods of a property object, so Append
         // refuses it. The test sees that from the count, which stays 0.
         return Arrays(broker()).Count(array) == 0;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_TRUE(c.fails());
    // Requires exactly one report per failure, with this text. Taking it also empties the list, so
    // the next case starts from none.
    EXPECT_EQ(broker().TakeReports(), std::vector<std::string>{c.expected});
  }
}

}  // namespace
