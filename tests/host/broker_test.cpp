// The registry, the bootstrap procedures, the unregister counter, reports and
// the withholding switches.
#include "qevhost/broker.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "host_procs.h"
#include "qev/qev.h"
#include "support/host_test.h"

namespace {

using BrokerTest = HostTest;

// ProcA and ProcB do nothing. Only their addresses matter: two different ones let a test tell
// which registration a lookup answered from.
void QEV_CALL ProcA() {}
void QEV_CALL ProcB() {}

// Casts to the registry's generic procedure type. The results are only stored and compared here,
// not called, so the mismatch in type does no harm.
QEVProc AsProc(void (*proc)()) { return reinterpret_cast<QEVProc>(proc); }

// Bootstrap rows use the procedure's own name as both method and type, hence `name` twice. The
// answer is cast unchecked, so a missing row gives a null pointer that the caller would then call.
template <class Proc>
Proc Bootstrap(QEVLookupProc lookup, const char* name) {
  return reinterpret_cast<Proc>(lookup(QEV_BOOTSTRAP_INTERFACE, name, name));
}

// Walks the method lists of the interface headers, so a row added to one of them is looked up here
// without further edits, but the expected total of calls below must be raised with it.
TEST_F(BrokerTest, AnswersEveryBootstrapAndHostRow) {
  QEVLookupProc lookup = broker().lookup();
// Expands to a lambda that holds the interface, so that a failure message can name both interface
// and method. It captures the local `lookup` by reference.
#define QEVHOST_EXPECT_ROW(iface)                                              \
  [&](const char* method, const char* type) {                                  \
    EXPECT_NE(lookup(iface, method, type), nullptr) << iface << "." << method; \
  }
// Turns one list entry into one call of the local `check`; the method is stringized, the type is
// passed as it stands and the C type is dropped.
#define QEVHOST_CHECK(method, type, ctype) check(#method, type);
  {
    auto check = QEVHOST_EXPECT_ROW(QEV_BOOTSTRAP_INTERFACE);
    QEV_BOOTSTRAP_METHODS(QEVHOST_CHECK)
  }
  {
    auto check = QEVHOST_EXPECT_ROW(QEV_CONTAINER_INTERFACE);
    QEV_CONTAINER_METHODS(QEVHOST_CHECK)
  }
  {
    auto check = QEVHOST_EXPECT_ROW(QEV_ERROR_INTERFACE);
    QEV_ERROR_METHODS(QEVHOST_CHECK)
  }
  {
    auto check = QEVHOST_EXPECT_ROW(QEV_MEMORY_INTERFACE);
    QEV_MEMORY_METHODS(QEVHOST_CHECK)
  }
  {
    auto check = QEVHOST_EXPECT_ROW(QEV_STRING_INTERFACE);
    QEV_STRING_METHODS(QEVHOST_CHECK)
  }
  {
    auto check = QEVHOST_EXPECT_ROW(QEV_SHARED_BUFF_INTERFACE);
    QEV_SHARED_BUFF_METHODS(QEVHOST_CHECK)
  }
  {
    auto check = QEVHOST_EXPECT_ROW(QEV_STREAM_FACTORY_INTERFACE);
    QEV_STREAM_FACTORY_METHODS(QEVHOST_CHECK)
  }
#undef QEVHOST_CHECK
#undef QEVHOST_EXPECT_ROW
  // 5 + 16 + 8 + 4 + 4 + 6 + 6 rows.
  EXPECT_EQ(broker().lookup_calls(), 49);
  // Interface, method and type must all match: a known method under another type, a null method
  // and an unknown interface each answer null. These calls come after the total was compared, so
  // they can't shift it.
  EXPECT_EQ(lookup("QEV", "QEVReportError", "another type"), nullptr);
  EXPECT_EQ(lookup("QEV", nullptr, "QEVReportError"), nullptr);
  EXPECT_EQ(lookup("NoSuchInterface", "Alloc", "QEVMemAllocProc"), nullptr);
  broker().ResetCallCounts();
  EXPECT_EQ(broker().lookup_calls(), 0);
}

// The counter outlives its broker. If the first one ends at 5, the next starts at 6, so a value
// remembered from the old broker differs from the new one's.
TEST(BrokerCounterTest, ANewBrokerGoesOnFromTheLastCounterValue) {
  uint32_t last;
  {
    // The inner scope ends this broker before the next is made, since a second living broker
    // throws.
    qevhost::Broker broker;
    broker.Unregister("Anything");
    last = broker.unregister_count();
  }
  qevhost::Broker broker;
  EXPECT_EQ(broker.unregister_count(), last + 1);
}

// The procedures are fetched while a broker lives and called after it is gone. They must still be
// callable, and must overwrite their outputs rather than leave them as they were.
TEST(NoBrokerTest, ProceduresClearTheirOutputsAndDestroyTheClientsObject) {
  // Held by pointer because it can only be built inside the scope of the broker but is used after
  // it.
  std::unique_ptr<HostProcs> p;
  QEVStreamReadProc read;
  QEVStreamMarkProc mark;
  {
    qevhost::Broker broker;
    p = std::make_unique<HostProcs>(broker);
    read = broker.Find<QEVStreamReadProc>("QEVHostMemoryStream", "Read",
                                          "QEVSimpleStreamReadProc");
    mark = broker.Find<QEVStreamMarkProc>("QEVHostMemoryStream", "Mark",
                                          "QEVPositionableStreamMarkProc");
  }
  // The address of `sentinel` serves as a non-null start value for each pointer output, so a null
  // afterwards proves that the call wrote it. The 7s below do the same for the numbers.
  int sentinel = 0;
  void* garbage = &sentinel;
  QEVContainer container = static_cast<QEVContainer>(garbage);
  QEVProc proc = reinterpret_cast<QEVProc>(&ProcA);
  void* instance = garbage;
  QEVStream stream = static_cast<QEVStream>(garbage);
  uint32_t count = 7, position = 7;
  p->container.NewFullContainer(&container, nullptr, nullptr, nullptr, nullptr,
                                0, 0, 0);
  p->container.GetMethod(&proc, nullptr, nullptr, nullptr, 0);
  p->container.NGetInstance(&instance, nullptr, nullptr);
  p->factory.NewPositionableMemoryStream(&stream);
  read(nullptr, &count, nullptr, 0);
  mark(nullptr, &position);
  EXPECT_EQ(container, nullptr);
  EXPECT_EQ(proc, nullptr);
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(position, 0u);

  // The object of a client stream is the host's from the call on.
  stream = static_cast<QEVStream>(garbage);
  // The last argument destroys the client's object. It adds one to `sentinel`, so the 1 expected
  // below means that it ran exactly once although no stream was made.
  p->factory.NewClientPositionableStream(
      &stream, &sentinel, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, [](void* object) { ++*static_cast<int*>(object); });
  EXPECT_EQ(sentinel, 1);
  EXPECT_EQ(stream, nullptr);
}

// The refused second constructor must also leave Current() pointing at the first broker.
TEST_F(BrokerTest, OnlyOneBrokerLivesAtATime) {
  EXPECT_EQ(qevhost::Broker::Current(), &broker());
  EXPECT_THROW(qevhost::Broker second, std::logic_error);
  EXPECT_EQ(qevhost::Broker::Current(), &broker());
}

TEST_F(BrokerTest, RegistersReplacesAndUnregistersRows) {
  QEVLookupProc lookup = broker().lookup();
  auto reg =
      Bootstrap<QEVRegisterProcAddressProc>(lookup, "QEVRegisterProcAddress");
  auto unreg =
      Bootstrap<QEVUnregisterInterfaceProc>(lookup, "QEVUnregisterInterface");
  auto count_addr = Bootstrap<QEVGetUnregisterCountAddrProc>(
      lookup, "QEVGetUnregisterCountAddr");
  // Fetched once and read again after each unregistering: the address stays the same and the value
  // behind it moves.
  const volatile uint32_t* counter = count_addr();
  ASSERT_NE(counter, nullptr);
  const uint32_t start = *counter;
  EXPECT_NE(start, 0u);

  EXPECT_NE(reg("Mine", "A", "MineAProc", AsProc(ProcA)), 0);
  EXPECT_NE(reg("Mine", "B", "MineBProc", AsProc(ProcB)), 0);
  EXPECT_NE(reg("Other", "A", "MineAProc", AsProc(ProcB)), 0);
  // A null procedure is refused with 0 and adds no row, yet the call still counts in
  // registrations() at the end.
  EXPECT_EQ(reg("Mine", "C", "MineCProc", nullptr), 0);
  EXPECT_EQ(lookup("Mine", "A", "MineAProc"), AsProc(ProcA));
  EXPECT_EQ(lookup("Mine", "A", "MineBProc"), nullptr);
  // Same method and type as the first row, but a row of its own under another interface.
  EXPECT_EQ(lookup("Other", "A", "MineAProc"), AsProc(ProcB));
  // Registering a row again replaces its procedure.
  EXPECT_NE(reg("Mine", "A", "MineAProc", AsProc(ProcB)), 0);
  EXPECT_EQ(lookup("Mine", "A", "MineAProc"), AsProc(ProcB));
  EXPECT_EQ(broker().ClientInterfaces(),
            (std::vector<std::string>{"Mine", "Other"}));

  // One call drops both rows of "Mine" and moves the counter by one, not by one for each row.
  // "Other" keeps its row.
  unreg("Mine");
  EXPECT_EQ(*counter, start + 1);
  EXPECT_EQ(lookup("Mine", "A", "MineAProc"), nullptr);
  EXPECT_EQ(lookup("Mine", "B", "MineBProc"), nullptr);
  EXPECT_EQ(lookup("Other", "A", "MineAProc"), AsProc(ProcB));
  // The counter moves also for a name that has no rows.
  unreg("NeverRegistered");
  EXPECT_EQ(*counter, start + 2);
  EXPECT_EQ(broker().unregister_count(), start + 2);
  // Five calls of `reg`: three new rows, the refused null and the replacement. Refused and
  // repeated registrations count too.
  EXPECT_EQ(broker().registrations(), 5);
}

TEST_F(BrokerTest, KeepsEveryReportInOrder) {
  auto report =
      Bootstrap<QEVReportErrorProc>(broker().lookup(), "QEVReportError");
  report("first");
  report("");
  // A null message is not dropped but kept as an empty string, so the list below holds two empty
  // entries.
  report(nullptr);
  report("last");
  EXPECT_EQ(broker().reports(),
            (std::vector<std::string>{"first", "", "", "last"}));
  broker().ClearReports();
  EXPECT_TRUE(broker().reports().empty());
}

// A bootstrap procedure is withheld by its name, a row by interface and method. The neighbours
// checked here, QEVReportError and Alloc, must go on answering.
TEST_F(BrokerTest, WithholdsBootstrapProceduresAndRows) {
  QEVLookupProc lookup = broker().lookup();
  broker().WithholdBootstrap("QEVIsMultiThreaded");
  broker().WithholdRow(QEV_MEMORY_INTERFACE, "Free");
  EXPECT_EQ(lookup("QEV", "QEVIsMultiThreaded", "QEVIsMultiThreaded"), nullptr);
  EXPECT_NE(lookup("QEV", "QEVReportError", "QEVReportError"), nullptr);
  EXPECT_EQ(lookup(QEV_MEMORY_INTERFACE, "Free", "QEVMemFreeProc"), nullptr);
  EXPECT_NE(lookup(QEV_MEMORY_INTERFACE, "Alloc", "QEVMemAllocProc"), nullptr);
  // Find ignores the switches.
  EXPECT_NE(broker().FindProc(QEV_MEMORY_INTERFACE, "Free", "QEVMemFreeProc"),
            nullptr);
  broker().ClearWithholding();
  EXPECT_NE(lookup("QEV", "QEVIsMultiThreaded", "QEVIsMultiThreaded"), nullptr);
  EXPECT_NE(lookup(QEV_MEMORY_INTERFACE, "Free", "QEVMemFreeProc"), nullptr);
}

TEST_F(BrokerTest, RefusesTheNthRegistration) {
  auto reg = Bootstrap<QEVRegisterProcAddressProc>(broker().lookup(),
                                                   "QEVRegisterProcAddress");
  // Only the third call from here is refused: "A" and "B" pass, "C" answers 0 and "D" passes
  // again.
  broker().RefuseRegistration(3);
  const char* methods[] = {"A", "B", "C", "D"};
  int32_t answers[4];
  for (int i = 0; i < 4; ++i) {
    answers[i] = reg("Mine", methods[i], "P", AsProc(ProcA));
  }
  EXPECT_NE(answers[0], 0);
  EXPECT_NE(answers[1], 0);
  EXPECT_EQ(answers[2], 0);
  EXPECT_NE(answers[3], 0);
  // FindProc ignores withholding, so a null here means that the refused row was not stored at all.
  EXPECT_EQ(broker().FindProc("Mine", "C", "P"), nullptr);
  EXPECT_NE(broker().FindProc("Mine", "D", "P"), nullptr);
}

TEST_F(BrokerTest, TestsRegisterTheirOwnProcedures) {
  EXPECT_TRUE(broker().Register("Test", "A", "TestAProc", &ProcA));
  EXPECT_EQ(broker().Find<void (*)()>("Test", "A", "TestAProc"), &ProcA);
  EXPECT_TRUE(broker().HasInterface("Test"));
  broker().Unregister("Test");
  EXPECT_FALSE(broker().HasInterface("Test"));
  // Register called on the broker itself is not counted; registrations() counts calls that come
  // through the looked-up procedure.
  EXPECT_EQ(broker().registrations(), 0);
}

}  // namespace
