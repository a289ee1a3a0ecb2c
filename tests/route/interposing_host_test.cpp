// A host that puts its own procedure in place of each of the module's: for
// every row of the ten property interfaces and the directory interface a
// wrapper that counts its calls and forwards to the module's procedure,
// registered over it before the unregister counter moves. The module is its
// own client, so its operations must then call the wrappers wherever a
// client of those interfaces would, and answer as they did without them.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "qev/qev.h"
#include "qevhost/handles.h"
#include "runtime/proc_table.h"
#include "support/module_procs.h"
#include "support/module_test.h"
#include "support/scratch_directory.h"

namespace {

using qevhost::Atom;
using qevhost::ContainerRef;
using qevhost::StreamRef;

// One row of an interface, its wrapper, the module's procedure it forwards
// to and its calls.
struct WrappedRow {
  const char* iface;
  const char* method;
  const char* procType;
  QEVProc wrapper;
  QEVProc* forward_to;
  std::atomic<int64_t>* calls;
};

// The wrapper of row Id, of procedure type Proc.
template <int Id, class Proc>
struct Wrapper;
template <int Id, class R, class... A>
struct Wrapper<Id, R(QEV_CALL*)(A...)> {
  static inline QEVProc forward_to = nullptr;
  static inline std::atomic<int64_t> calls{0};
  static R QEV_CALL Call(A... args) {
    ++calls;
    return reinterpret_cast<R(QEV_CALL*)(A...)>(forward_to)(args...);
  }
};

template <int Id, class Proc>
WrappedRow Row(const char* iface, const char* method, const char* procType) {
  using W = Wrapper<Id, Proc>;
  return {iface,          method,
          procType,       reinterpret_cast<QEVProc>(&W::Call),
          &W::forward_to, &W::calls};
}

// The rows, generated from the public row lists: a row added to a list is
// wrapped by itself.
#define QEV_WRAPPED_ROW(method, procType, Type) \
  Row<__COUNTER__, Type>(QEV_WRAPPED_IFACE, #method, procType),

const std::vector<WrappedRow>& WrappedRows() {
  static const std::vector<WrappedRow> rows = {
#define QEV_WRAPPED_IFACE POS_OBJECT_INTERFACE
      POS_OBJECT_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_OBJECT_STATICS
          POS_OBJECT_STATICS_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_NUMBER_INTERFACE
              POS_NUMBER_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_STRING_INTERFACE
                  POS_STRING_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_UNICODE_STRING_INTERFACE
                      POS_UNICODE_STRING_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_BIN_DATA_INTERFACE
                          POS_BIN_DATA_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_RAW_POINTER_INTERFACE
                              POS_RAW_POINTER_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_ARRAY_INTERFACE
                                  POS_ARRAY_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_DICT_INTERFACE
                                      POS_DICT_METHODS(QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE POS_DICT_ITERATOR_INTERFACE
                                          POS_DICT_ITERATOR_METHODS(
                                              QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
#define QEV_WRAPPED_IFACE QEV_UTILS_DIR_INTERFACE
                                              QEV_UTILS_DIR_METHODS(
                                                  QEV_WRAPPED_ROW)
#undef QEV_WRAPPED_IFACE
  };
  return rows;
}

// "Interface.Method", the name the cases use.
std::string NameOf(const WrappedRow& row) {
  return std::string(row.iface) + "." + row.method;
}

// Messages of a validation, collected by its error procedure.
std::vector<std::string> g_messages;
void QEV_CALL CollectMessage(const char* message) {
  g_messages.emplace_back(message);
}

// The broker moves its counter for any name unregistered, rows or not.
constexpr char kNoInterface[] = "InterposingHostTest.NoInterface";

class InterposingHostTest : public ModuleTest {
 public:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    scratch_ = std::make_unique<qev_test::ScratchDirectory>();
    procs_ = qev_test::ModuleProcs(broker());
    ASSERT_TRUE(procs_.complete());
  }
  void TearDown() override {
    objects_.clear();
    ModuleTest::TearDown();
    scratch_.reset();
  }

  // Registers every wrapper over the module's procedure, moves the counter
  // and looks the procedures up again, as a host client would after it.
  void Interpose() {
    for (const WrappedRow& row : WrappedRows()) {
      *row.forward_to = broker().FindProc(row.iface, row.method, row.procType);
      ASSERT_NE(*row.forward_to, nullptr) << NameOf(row);
      ASSERT_TRUE(
          broker().Register(row.iface, row.method, row.procType, row.wrapper));
      *row.calls = 0;
    }
    broker().Unregister(kNoInterface);
    procs_ = qev_test::ModuleProcs(broker());
  }

  // The rows whose wrapper was called since Interpose, by name.
  static std::set<std::string> Called() {
    std::set<std::string> called;
    for (const WrappedRow& row : WrappedRows()) {
      if (*row.calls > 0) called.insert(NameOf(row));
    }
    return called;
  }

  // Keeps `object` (no reference yet) until the test ends.
  QEVContainer Keep(QEVContainer object) {
    objects_.emplace_back(object);
    return object;
  }
  QEVContainer Parse(const char* text) {
    return Keep(procs_.statics.CreateFromText(text, nullptr));
  }

  // The TypeA text of `object`, or "failed: <report>".
  std::string Text(QEVContainer object) {
    const ContainerRef streamer(procs_.streamer.NewPOSStreamer());
    StreamRef stream = StreamRef::Memory();
    if (procs_.streamer.Serialize(streamer.get(), stream.get(), object,
                                  nullptr) != 1) {
      return "failed: " + Reports();
    }
    stream.Seek(0);
    return stream.ReadAll();
  }
  QEVContainer Read(const std::string& text) {
    const ContainerRef streamer(procs_.streamer.NewPOSStreamer());
    StreamRef stream = StreamRef::Memory();
    stream.Write(text);
    stream.Seek(0);
    return Keep(procs_.streamer.Deserialize(streamer.get(), stream.get()));
  }
  // The answer of a validation and its messages.
  std::string Validate(const char* schema, const char* value,
                       const char* type) {
    const ContainerRef validator(
        procs_.structValidator.NewPOSStructValidator(Parse(schema)));
    g_messages.clear();
    const Atom typeName(type);
    const int32_t valid = procs_.validator.Validate(
        validator.get(), Parse(value), typeName.get(), CollectMessage);
    return Outcome(valid);
  }
  std::string ValidateSchema(const char* schema) {
    g_messages.clear();
    return Outcome(
        procs_.structValidator.ValidateSchema(Parse(schema), CollectMessage));
  }
  std::string Outcome(int32_t valid) {
    std::string outcome = std::to_string(valid);
    for (const std::string& message : g_messages) outcome += "\n" + message;
    return outcome + Reports();
  }
  std::string Reports() {
    std::string text;
    for (const std::string& report : TakeReports())
      text += "\nreport " + report;
    return text;
  }

  qev_test::ModuleProcs procs_;
  std::unique_ptr<qev_test::ScratchDirectory> scratch_;
  std::vector<ContainerRef> objects_;
};

constexpr char kDocument[] =
    "<a 1.5 b (x y) c [1 [2 <k 3>]] d `00410042` e <f -2>>";
constexpr char kTypeA[] =
    "POSStreamerTypeA_Version1.0 <\"a\" #1.5 \"b\" [\"x\" `0041` "
    "{\"t\" #2 0102}] \"c\" <\"d\" #2 >>";
constexpr char kSchema[] =
    "< Doc < category dict required < a real b string > optional < c List d "
    "unicodestring e Inner > > List < category array membertype any > Inner < "
    "category dict valuetype int > >";
constexpr char kBadDocument[] = "<a (no) b (x) e <f 1.5>>";

// Operations: each answer with the wrappers must equal the answer without,
// and each must have called the wrappers of the procedures a client calls.
struct RouteCase {
  const char* operation;
  // What the operation answers, as text.
  std::function<std::string(InterposingHostTest&)> run;
  // Procedures a client of the interfaces calls for it.
  std::set<std::string> called;
};

const std::set<std::string> kBuilding = {
    "POSNumberInterface.NewPOSNumber",
    "POSStringInterface.NewPOSString",
    "POSUnicodeStringInterface.NewPOSUnicodeString",
    "POSArrayInterface.NewPOSArray",
    "POSArrayInterface.Append",
    "POSDictInterface.NewPOSDict",
    "POSDictInterface.Put"};

const std::set<std::string> kReading = {
    "POSNumberInterface.IsPOSNumber",
    "POSNumberInterface.Get",
    "POSStringInterface.IsPOSString",
    "POSStringInterface.Get",
    "POSUnicodeStringInterface.IsPOSUnicodeString",
    "POSUnicodeStringInterface.Get",
    "POSBinDataInterface.IsPOSBinData",
    "POSRawPointerInterface.IsPOSRawPointer",
    "POSArrayInterface.IsPOSArray",
    "POSArrayInterface.Count",
    "POSArrayInterface.GetAt",
    "POSDictInterface.IsPOSDict",
    "POSDictInterface.Get",
    "POSDictIteratorInterface.NewPOSDictIterator",
    "POSDictIteratorInterface.Begin",
    "POSDictIteratorInterface.Next",
    "POSDictIteratorInterface.IsDone",
    "POSDictIteratorInterface.CurKey"};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.operation; }

std::set<std::string> With(std::set<std::string> names,
                           const std::set<std::string>& more) {
  names.insert(more.begin(), more.end());
  return names;
}

std::vector<RouteCase> Cases() {
  return {
      {"CreateFromText",
       [](InterposingHostTest& t) { return t.Text(t.Parse(kDocument)); },
       With(kBuilding, {"POSObjectStatics.CreateFromText"})},
      {"Deserialize",
       [](InterposingHostTest& t) { return t.Text(t.Read(kTypeA)); },
       With(kBuilding, {"POSBinDataInterface.NewPOSBinData"})},
      {"Serialize",
       [](InterposingHostTest& t) { return t.Text(t.Read(kTypeA)); },
       With(kReading,
            {"POSBinDataInterface.GetTypeName",
             "POSBinDataInterface.GetBinData", "POSBinDataInterface.GetSize"})},
      {"Clone",
       [](InterposingHostTest& t) {
         return t.Text(t.Keep(t.procs_.object.Clone(t.Parse(kDocument))));
       },
       {"POSObjectInterface.Clone"}},
      {"IsEqual",
       [](InterposingHostTest& t) {
         const QEVContainer a = t.Parse(kDocument);
         const QEVContainer b = t.Keep(t.procs_.object.Clone(a));
         const QEVContainer c = t.Parse(kBadDocument);
         return std::to_string(t.procs_.object.IsEqual(a, b)) +
                std::to_string(t.procs_.object.IsEqual(a, c));
       },
       {"POSObjectInterface.IsEqual", "POSArrayInterface.IsPOSArray",
        "POSArrayInterface.Count", "POSArrayInterface.GetAt",
        "POSDictInterface.IsPOSDict", "POSDictInterface.Get",
        "POSDictIteratorInterface.NewPOSDictIterator",
        "POSDictIteratorInterface.IsDone", "POSDictIteratorInterface.CurKey",
        "POSDictIteratorInterface.Next"}},
      {"DeepGet",
       [](InterposingHostTest& t) {
         const Atom path("c[1][1].k"), nowhere("c[1][2]");
         const QEVContainer dict = t.Parse(kDocument);
         return t.Text(t.procs_.dict.DeepGet(dict, path.get())) +
                std::to_string(t.procs_.dict.DeepGet(dict, nowhere.get()) ==
                               nullptr);
       },
       {"POSDictInterface.DeepGet", "POSDictInterface.IsPOSDict",
        "POSDictInterface.Get", "POSArrayInterface.IsPOSArray",
        "POSArrayInterface.GetAt"}},
      {"Validate",
       [](InterposingHostTest& t) {
         return t.Validate(kSchema, kDocument, "Doc") +
                t.Validate(kSchema, kBadDocument, "Doc");
       },
       {"POSNumberInterface.IsPOSNumber", "POSNumberInterface.Get",
        "POSStringInterface.IsPOSString", "POSStringInterface.Get",
        "POSUnicodeStringInterface.IsPOSUnicodeString",
        "POSUnicodeStringInterface.Get", "POSArrayInterface.IsPOSArray",
        "POSArrayInterface.Count", "POSArrayInterface.GetAt",
        "POSDictInterface.IsPOSDict", "POSDictInterface.Get",
        "POSDictIteratorInterface.NewPOSDictIterator",
        "POSDictIteratorInterface.IsDone", "POSDictIteratorInterface.CurKey",
        "POSDictIteratorInterface.Next"}},
      {"ValidateSchema",
       [](InterposingHostTest& t) {
         return t.ValidateSchema(kSchema) +
                t.ValidateSchema("< T < category dict valuetype Missing > >");
       },
       With({"POSNumberInterface.NewPOSNumber",
             "POSStringInterface.NewPOSString", "POSArrayInterface.NewPOSArray",
             "POSArrayInterface.Append", "POSDictInterface.NewPOSDict",
             "POSDictInterface.Put"},
            {"POSObjectStatics.CreateFromText", "POSDictInterface.IsPOSDict",
             "POSDictInterface.Get", "POSStringInterface.Get",
             "POSDictIteratorInterface.NewPOSDictIterator",
             "POSDictIteratorInterface.CurKey"})},
      {"temporary-file stream open and destroy",
       [](InterposingHostTest& t) {
         QEVStream stream = nullptr;
         const QEVError error = t.procs_.tempFile.NewTempFileStream(
             &stream, "route", "tmp", "w+b");
         std::string outcome = error == nullptr ? "opened" : "failed";
         if (error != nullptr) qevhost::ReleaseError(error);
         StreamRef held(stream);
         outcome += held.Write("bytes") ? " written" : " not written";
         outcome += " " + std::to_string(t.scratch_->Entries().size());
         held = StreamRef();
         return outcome + " " + std::to_string(t.scratch_->Entries().size());
       },
       {"QEVUtilsDirInterface.GetTempDir",
        "QEVUtilsDirInterface.CreateUniqueFilename",
        "QEVUtilsDirInterface.GetFilePathSpec", "QEVUtilsDirInterface.Delete"}},
  };
}

class RouteCasesTest : public InterposingHostTest,
                       public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteCasesTest, CallsTheHostsProceduresAndAnswersAsWithout) {
  const RouteCase& c = GetParam();
  const std::string unwrapped = c.run(*this);
  objects_.clear();
  Interpose();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(c.run(*this), unwrapped);
  const std::set<std::string> called = Called();
  for (const std::string& name : c.called) {
    EXPECT_EQ(called.count(name), 1u) << "not called: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, RouteCasesTest,
                         ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                           std::string name;
                           for (const char* c = info.param.operation;
                                *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c)))
                               name += *c;
                           }
                           return name;
                         });

// A host's Put that refuses every entry: it reports and stores nothing.
QEVReportErrorProc g_report = nullptr;
void QEV_CALL VetoingPut(QEVContainer, QEVAtom, QEVContainer) {
  g_report("Put refused");
}

TEST_F(InterposingHostTest, AVetoingPutLeavesTheEntriesOutOfWhatIsBuilt) {
  constexpr char kText[] = "<a 1 b <c 2>>";
  constexpr char kStream[] =
      "POSStreamerTypeA_Version1.0 <\"a\" #1 \"b\" <\"c\" #2 >>";
  const std::string empty = Text(Parse("<>"));
  ASSERT_NE(Text(Parse(kText)), empty);
  objects_.clear();
  g_report = broker().Find<QEVReportErrorProc>(
      QEV_BOOTSTRAP_INTERFACE, "QEVReportError", "QEVReportError");
  ASSERT_TRUE(broker().Register(POS_DICT_INTERFACE, "Put", "POSDictPutProc",
                                &VetoingPut));
  broker().Unregister(kNoInterface);

  const std::vector<std::string> refused(3, "Put refused");
  EXPECT_EQ(Text(Parse(kText)), empty);
  EXPECT_EQ(TakeReports(), refused);
  EXPECT_EQ(Text(Read(kStream)), empty);
  EXPECT_EQ(TakeReports(), refused);
}

// A union whose alternatives all fail checks each of them once with the
// host's procedures: it reads the value as an intersection of the same
// alternatives does (which checks each of them once), not once more to make
// the messages.
TEST_F(InterposingHostTest, AFailingUnionReadsTheValueOnce) {
  Interpose();
  ASSERT_FALSE(HasFatalFailure());
  const ContainerRef validator(procs_.structValidator.NewPOSStructValidator(
      Parse("< U < category union set [Texts int] > I < category "
            "intersection set [Texts int] > Texts < category array membertype "
            "string > >")));
  const QEVContainer numbers = Parse("[1 2 3]");
  // The calls of `method` made by validating the numbers as `type`.
  const auto calls = [&](const char* type, const char* method) {
    for (const WrappedRow& row : WrappedRows()) *row.calls = 0;
    const Atom typeName(type);
    EXPECT_EQ(procs_.validator.Validate(validator.get(), numbers,
                                        typeName.get(), CollectMessage),
              0);
    for (const WrappedRow& row : WrappedRows()) {
      if (NameOf(row) == method) return row.calls->load();
    }
    ADD_FAILURE() << "no row " << method;
    return int64_t{0};
  };
  for (const char* method :
       {"POSArrayInterface.GetAt", "POSNumberInterface.IsPOSNumber"}) {
    const int64_t byIntersection = calls("I", method);
    EXPECT_GT(byIntersection, 0) << method;
    EXPECT_EQ(calls("U", method), byIntersection) << method;
  }
  g_messages.clear();
}

// Which tables the parser needs: the kinds it makes, with Append and Put.
constexpr int64_t kBuildingTableRows =
    QEV_PROC_ROW_COUNT(POS_NUMBER_METHODS) +
    QEV_PROC_ROW_COUNT(POS_STRING_METHODS) +
    QEV_PROC_ROW_COUNT(POS_UNICODE_STRING_METHODS) +
    QEV_PROC_ROW_COUNT(POS_ARRAY_METHODS) +
    QEV_PROC_ROW_COUNT(POS_DICT_METHODS);

TEST_F(InterposingHostTest, CreateFromTextLooksTablesUpAfterTheCounterMoved) {
  for (int round = 0; round < 2; ++round) {
    broker().Unregister(kNoInterface);
    broker().ResetCallCounts();
    Parse(kDocument);
    EXPECT_EQ(broker().lookup_calls(), kBuildingTableRows) << round;
    broker().ResetCallCounts();
    Parse(kDocument);
    EXPECT_EQ(broker().lookup_calls(), 0) << round;
  }
}

}  // namespace
