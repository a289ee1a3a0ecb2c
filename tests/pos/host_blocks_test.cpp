// The blocks that property objects take from the host memory service: array
// slot storage, Unicode units and the buffers of path lookups, each a block
// of its own, observed through a memory interface that logs every call
// before it forwards it to the host's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pos/array_object.h"
#include "handles/element_ref.h"
#include "pos/pos_test.h"
#include "pos/scalar_objects.h"
#include "qev/memory.h"
#include "qev/pos.h"
#include "qevhost/handles.h"
#include "support/lookup_interposer.h"
#include "support/module_procs.h"

namespace {

using NPOSObjectImpl::ElementRef;

// "alloc N", "realloc N" (the new size) and "free N", in call order.
std::vector<std::string> g_log;
// The host's own procedures, set by SetUp before the logging ones take their place. The wrappers
// below forward to the first three; the block size procedure is not replaced and only serves
// LoggedFree.
QEVMemAllocProc g_alloc = nullptr;
QEVMemReallocProc g_realloc = nullptr;
QEVMemFreeProc g_free = nullptr;
QEVMemGetBlockSizeProc g_blockSize = nullptr;

void* QEV_CALL LoggedAlloc(uint32_t size) {
  g_log.push_back("alloc " + std::to_string(size));
  return g_alloc(size);
}
// The log gets the requested size, not the size of the block passed in, and the entry is made even
// if the host then fails the call.
void* QEV_CALL LoggedRealloc(void* block, uint32_t size) {
  g_log.push_back("realloc " + std::to_string(size));
  return g_realloc(block, size);
}
void QEV_CALL LoggedFree(void* block) {
  // The size has to be asked for before the block is given back. A null block is passed on but
  // leaves no entry, so the expected logs need not mention it.
  if (block != nullptr)
    g_log.push_back("free " + std::to_string(g_blockSize(block)));
  g_free(block);
}

// These helpers build expected entries in the same form as the wrappers write them. Slots turns a
// slot count into bytes, so the expectations follow the size of ElementRef.
std::string Alloc(size_t size) { return "alloc " + std::to_string(size); }
std::string Free(size_t size) { return "free " + std::to_string(size); }
size_t Slots(size_t count) { return count * sizeof(ElementRef); }

// The module restarted with the logging memory interface, which it acquires
// once per start.
class HostBlocksTest : public PosTest {
 protected:
  void SetUp() override {
    PosTest::SetUp();
    // The base class has already started the module on the host's own memory interface. As the
    // interface is acquired once per start, replacing procedures has no effect until the module is
    // stopped and started again.
    QEVUtilsTerminate();
    interposer_.emplace(broker().lookup());
    // The real procedures must be known before the module starts on the replaced ones, because the
    // wrappers call through these pointers without checking them.
    g_alloc = interposer_->Real<QEVMemAllocProc>(QEV_MEMORY_INTERFACE, "Alloc",
                                                 "QEVMemAllocProc");
    g_realloc = interposer_->Real<QEVMemReallocProc>(
        QEV_MEMORY_INTERFACE, "Realloc", "QEVMemReallocProc");
    g_free = interposer_->Real<QEVMemFreeProc>(QEV_MEMORY_INTERFACE, "Free",
                                               "QEVMemFreeProc");
    g_blockSize = interposer_->Real<QEVMemGetBlockSizeProc>(
        QEV_MEMORY_INTERFACE, "GetBlockSize", "QEVMemGetBlockSizeProc");
    interposer_->Replace(QEV_MEMORY_INTERFACE, "Alloc", LoggedAlloc);
    interposer_->Replace(QEV_MEMORY_INTERFACE, "Realloc", LoggedRealloc);
    interposer_->Replace(QEV_MEMORY_INTERFACE, "Free", LoggedFree);
    // The module is given the interposer's lookup in place of the broker's, which is how it comes
    // to receive the logging procedures.
    ASSERT_EQ(QEVUtilsInitialize(LookupInterposer::lookup()), 1);
    // Fetched again because the module has been restarted since the base class set up.
    procs_ = qev_test::ModuleProcs(broker());
    ASSERT_TRUE(procs_.complete());
    {
      // Fills the cache of property-object method tables, whose nodes are
      // blocks of their own.
      const qevhost::ContainerRef array(procs_.array.NewPOSArray());
      procs_.array.Append(array.get(), procs_.number.NewPOSNumber(0));
    }
    // Drops the entries from starting up and filling the cache, so that each test begins with an
    // empty log.
    g_log.clear();
  }
  void TearDown() override {
    PosTest::TearDown();
    // The interposer goes last, because the module was started on its lookup and the base class
    // teardown still has to run with it in place.
    interposer_.reset();
  }

  // The calls logged since the last call.
  static std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(g_log);
    return log;
  }

  const qev_test::ModuleProcs& procs() const { return procs_; }

 private:
  std::optional<LookupInterposer> interposer_;
  qev_test::ModuleProcs procs_;
};

using Log = std::vector<std::string>;

TEST_F(HostBlocksTest, ArrayStorageGrowsInBlocksOfFourEightSixteenSlots) {
  // Made before the log is emptied, so the blocks of the element do not appear among those of the
  // array.
  const qevhost::ContainerRef element(procs().number.NewPOSNumber(1));
  TakeLog();
  const qevhost::ContainerRef array(procs().array.NewPOSArray());
  // A new array takes just its object; the slots come with the first element.
  EXPECT_EQ(TakeLog(), Log{Alloc(sizeof(NPOSObjectImpl::Array))});
  // The count reached by an Append, and the blocks it takes and gives back.
  const struct {
    uint32_t count;
    Log blocks;
  } kGrowth[] = {
      {1, {Alloc(Slots(4))}},
      {4, {}},
      {5, {Alloc(Slots(8)), Free(Slots(4))}},
      {8, {}},
      {9, {Alloc(Slots(16)), Free(Slots(8))}},
      {17, {Alloc(Slots(32)), Free(Slots(16))}},
  };
  uint32_t count = 0;
  // Each step appends until its count is reached. At 5 elements the log must show a new block of
  // eight slots and then the release of the four, so growth takes a second block and does not call
  // Realloc.
  for (const auto& step : kGrowth) {
    Log blocks;
    while (count < step.count) {
      procs().array.Append(array.get(), element.get());
      ++count;
      const Log taken = TakeLog();
      // An append that does not yet reach the count must not touch memory: from 9 to 17, for
      // instance, appends 10 to 16 log nothing and the 17th moves to 32 slots.
      if (count < step.count) {
        EXPECT_EQ(taken, Log{}) << "append " << count;
      } else {
        blocks = taken;
      }
    }
    EXPECT_EQ(blocks, step.blocks) << "append " << count;
  }
  // Removal keeps the storage.
  procs().array.Remove(array.get(), 0);
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(HostBlocksTest, ArrayStorageIsTakenOnlyWhenNeededAndAtTheRightSize) {
  const qevhost::ContainerRef element(procs().number.NewPOSNumber(1));
  const size_t kArray = sizeof(NPOSObjectImpl::Array);
  using qevhost::ContainerRef;
  using Procs = qev_test::ModuleProcs;
  const struct {
    const char* name;
    uint32_t elements;  // appended before the operation
    // Answers what must stay alive until the blocks are read.
    ContainerRef (*operation)(const Procs&, ContainerRef& array,
                              QEVContainer element);
    Log blocks;  // taken and given back by the operation
  } kCases[] = {
      {"release of a new array", 0,
       [](const Procs&, ContainerRef& array, QEVContainer) {
         // Gives up the only reference, which frees the array at once. No slot block is logged,
         // since none was ever taken.
         array = ContainerRef();
         return ContainerRef();
       },
       {Free(kArray)}},
      {"release", 5,
       [](const Procs&, ContainerRef& array, QEVContainer) {
         // Five elements sit in eight slots, and the slots are given back before the object. The
         // element itself survives because the test holds a reference.
         array = ContainerRef();
         return ContainerRef();
       },
       {Free(Slots(8)), Free(kArray)}},
      {"SetAt far beyond the end of a new array", 0,
       [](const Procs& procs, ContainerRef& array, QEVContainer element) {
         // Index 40 needs 41 slots, and the storage goes straight to 64 in a single block, without
         // passing through blocks of 4, 8, 16 and 32.
         procs.array.SetAt(array.get(), 40, element);
         return ContainerRef();
       },
       {Alloc(Slots(64))}},
      {"SetAt beyond the capacity", 3,
       [](const Procs& procs, ContainerRef& array, QEVContainer element) {
         // Three elements have four slots and index 9 needs ten, so the capacity becomes 16 with
         // no block of eight in between.
         procs.array.SetAt(array.get(), 9, element);
         return ContainerRef();
       },
       {Alloc(Slots(16)), Free(Slots(4))}},
      {"clone of an empty array", 0,
       [](const Procs& procs, ContainerRef& array, QEVContainer) {
         // The clone is returned so that it outlives the call; if it were dropped here, its
         // release would be logged as well.
         return ContainerRef(procs.object.Clone(array.get()));
       },
       {Alloc(kArray)}},
      {"clone of five elements", 5,
       [](const Procs& procs, ContainerRef& array, QEVContainer) {
         // The clone gets eight slots for its five elements, and no block for the element, which
         // is a number and therefore shared.
         return ContainerRef(procs.object.Clone(array.get()));
       },
       {Alloc(kArray), Alloc(Slots(8))}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ContainerRef array(procs().array.NewPOSArray());
    for (uint32_t i = 0; i < c.elements; ++i) {
      procs().array.Append(array.get(), element.get());
    }
    // Discards the blocks taken while the array was built, leaving only those of the operation.
    TakeLog();
    {
      const ContainerRef kept = c.operation(procs(), array, element.get());
      // Read while the result is still held, so that its release falls outside the comparison.
      EXPECT_EQ(TakeLog(), c.blocks);
    }
    array = ContainerRef();
    TakeLog();
    // The shared element is all that stays.
    EXPECT_EQ(broker().live().containers, 1);
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(HostBlocksTest, UnicodeUnitsTakeABlockOfTheirOwn) {
  const size_t kObject = sizeof(NPOSObjectImpl::UnicodeString);
  for (const std::u16string& text :
       {std::u16string(), std::u16string(u"a"), std::u16string(u"hello")}) {
    SCOPED_TRACE(text.size());
    // The units include a terminating zero and take two bytes each: 2 bytes for the empty text, 4
    // for one unit and 12 for five.
    const size_t unitBytes = (text.size() + 1) * 2;
    qevhost::ContainerRef string(procs().unicode.NewPOSUnicodeString(
        reinterpret_cast<const uint16_t*>(text.c_str())));
    // The object is taken first and its units second; the release below runs in the opposite
    // order. No emptying of the log is needed beforehand, as SetUp and each TakeLog leave it
    // empty.
    EXPECT_EQ(TakeLog(), (Log{Alloc(kObject), Alloc(unitBytes)}));
    string = qevhost::ContainerRef();
    EXPECT_EQ(TakeLog(), (Log{Free(unitBytes), Free(kObject)}));
  }
  // A null text takes nothing.
  EXPECT_EQ(procs().unicode.NewPOSUnicodeString(nullptr), nullptr);
  // The argument is refused before any allocation, so there is no object block to give back.
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(TakeReports(), std::vector<std::string>{"invalid argument"});
}

TEST_F(HostBlocksTest, PathLookupsTakeAndGiveBackTheirBuffers) {
  const CPOSObject dict = Parse("<a <bc [5 6]>>");
  // Sizes count a terminating zero. "a.bc[1]" has 7 characters, plus a dot and the zero makes 9,
  // and its keys take 2 and 3; the index needs no buffer. ".a" already has its dot and takes 3.
  // "x.bc" stops at the missing x, so no buffer for bc appears, yet the path buffer is still given
  // back.
  const struct {
    const char* path;
    Log blocks;
    bool found;
  } kCases[] = {
      // The path with its leading '.', then one buffer per key.
      {"a.bc[1]",
       {Alloc(9), Alloc(2), Free(2), Alloc(3), Free(3), Free(9)},
       true},
      {".a", {Alloc(3), Alloc(2), Free(2), Free(3)}, true},
      {"x.bc", {Alloc(6), Alloc(2), Free(2), Free(6)}, false},
      {"a[0]", {Alloc(6), Alloc(2), Free(2), Free(6)}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const qevhost::Atom path(c.path);
    // Empties the log after the atom is made, so that only the lookup itself is measured.
    TakeLog();
    const QEVContainer got = procs().dict.DeepGet(dict.Container(), path.get());
    EXPECT_EQ(TakeLog(), c.blocks);
    EXPECT_EQ(got != nullptr, c.found);
  }
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
