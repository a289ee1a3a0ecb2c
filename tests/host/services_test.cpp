// String atoms, errors, memory blocks and shared buffers.
#include <cstring>
#include <string>
#include <vector>

#include "host_procs.h"
#include "qevhost/handles.h"
#include "support/host_test.h"

namespace {

// Checks the atom, error, memory and buffer services by calling them through HostProcs and
// comparing the broker's live counts after the steps. The mode passes down to HostTest, which must
// be constructed before p can look up procedures in its broker. Tests on ServicesTest run in both
// broker modes, so they state behaviour the modes share. CheckedServicesTest fixes the checked
// mode, because it uses handles after their release and relies on the broker to notice.
class ServicesFixture : public HostTest {
 protected:
  explicit ServicesFixture(qevhost::BrokerMode mode)
      : HostTest(mode), p(broker()) {}
  HostProcs p;
};

// The services' behaviour, on both modes.
class ServicesTest : public ServicesFixture,
                     public ::testing::WithParamInterface<qevhost::BrokerMode> {
 protected:
  ServicesTest() : ServicesFixture(GetParam()) {}
};

// A TEST_P body runs just for the parameters listed here, once per mode.
INSTANTIATE_TEST_SUITE_P(BothModes, ServicesTest, kBothBrokerModes,
                         BrokerModeName);

// What only the instrumentation of a checked broker shows.
class CheckedServicesTest : public ServicesFixture {
 protected:
  CheckedServicesTest() : ServicesFixture(qevhost::BrokerMode::kChecked) {}
};

TEST_P(ServicesTest, EqualTextsShareOneAtomAndOneAddress) {
  std::string text = "interned";
  QEVAtom a = p.string.NewStringAtom(text.c_str());
  QEVAtom b = p.string.NewStringAtom("interned");
  QEVAtom other = p.string.NewStringAtom("Interned");
  EXPECT_EQ(a, b);
  // Atoms compare by exact text, so a different capital makes a second atom.
  EXPECT_NE(a, other);
  EXPECT_EQ(p.string.GetCString(a), p.string.GetCString(b));
  // The atom keeps its own copy of the text, so the caller's string may change or go away.
  EXPECT_NE(p.string.GetCString(a), text.c_str());
  EXPECT_STREQ(p.string.GetCString(a), "interned");
  // This counts distinct atoms and not references: a and b are one atom held twice.
  EXPECT_EQ(broker().live().atoms, 2);

  // The shared atom now has three references. Two deletes leave one, so the count stays at 2; the
  // third delete removes the atom.
  p.string.AddRef(a);
  p.string.DeleteStringAtom(a);
  p.string.DeleteStringAtom(b);
  EXPECT_EQ(broker().live().atoms, 2);
  p.string.DeleteStringAtom(a);
  EXPECT_EQ(broker().live().atoms, 1);
  p.string.DeleteStringAtom(other);
  // Null text gives a null atom, whereas the empty text below gives a real one that must be
  // deleted.
  EXPECT_EQ(p.string.NewStringAtom(nullptr), nullptr);
  QEVAtom empty = p.string.NewStringAtom("");
  EXPECT_STREQ(p.string.GetCString(empty), "");
  p.string.DeleteStringAtom(empty);
  p.string.DeleteStringAtom(nullptr);
}

// Many atoms, removed in a scattered order while the table grows and its
// runs of occupied slots wrap around: every atom left is still found as
// itself, and every text removed is made anew.
TEST_P(ServicesTest, AtomsStayFoundAsOthersComeAndGo) {
  constexpr int kCount = 20000;
  std::vector<QEVAtom> atoms(kCount);
  // The texts are distinct: 100003 is prime and does not divide 7919, so no two indices below it
  // share a remainder. Index 13 gives 102947 % 100003 = 2944. The largest product, about 158
  // million, fits an int.
  auto text = [](int i) { return "atom-" + std::to_string(i * 7919 % 100003); };
  for (int i = 0; i < kCount; ++i) {
    atoms[i] = p.string.NewStringAtom(text(i).c_str());
  }
  for (int i = 0; i < kCount; i += 3) p.string.DeleteStringAtom(atoms[i]);
  for (int i = 1; i < kCount; i += 3) p.string.DeleteStringAtom(atoms[i]);
  // Indices with remainder 0 and 1 are gone, 6667 of each, which leaves 20000 / 3 = 6666.
  EXPECT_EQ(broker().live().atoms, kCount / 3);
  for (int i = 2; i < kCount; i += 3) {
    // Finding an existing atom adds a reference, so it is dropped again inside the loop to keep
    // the original count.
    QEVAtom again = p.string.NewStringAtom(text(i).c_str());
    ASSERT_EQ(again, atoms[i]) << text(i);
    p.string.DeleteStringAtom(again);
  }
  for (int i = 0; i < kCount; i += 3) {
    atoms[i] = p.string.NewStringAtom(text(i).c_str());
    ASSERT_STREQ(p.string.GetCString(atoms[i]), text(i).c_str());
  }
  // The 6666 survivors and the 6667 atoms made again come to 13333. The second term rounds up
  // because index 0 belongs to that group.
  EXPECT_EQ(broker().live().atoms, kCount / 3 + (kCount + 2) / 3);
  for (int i = 0; i < kCount; ++i) {
    // Atoms with remainder 1 were deleted and not made again, so their entries in the array are
    // stale and must be skipped.
    if (i % 3 != 1) p.string.DeleteStringAtom(atoms[i]);
  }
  EXPECT_EQ(broker().live().atoms, 0);
}

TEST_P(ServicesTest, CoreErrorsAndNewErrors) {
  struct Case {
    int32_t n;
    const char* component;
    // An unknown number such as 7 falls back to the same component and ID as 0.
    int32_t id;
  } cases[] = {{0, "QEV", 0}, {1, "ZOR", 1}, {7, "QEV", 0}};
  for (const Case& t : cases) {
    QEVError error = p.error.GetCoreError(t.n);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(p.string.GetCString(p.error.GetComponent(error)), t.component);
    EXPECT_EQ(p.error.GetID(error), t.id);
    EXPECT_EQ(broker().live().errors, 1) << "a held core error counts";
    // GetCoreError hands out a reference even though the error is shared, so a client owes one
    // Release per call.
    p.error.Release(error);
    EXPECT_EQ(broker().live().errors, 0);
  }
  QEVError first = p.error.GetCoreError(1);
  QEVError second = p.error.GetCoreError(1);
  // Both calls give the same handle, yet each took its own reference and needs its own Release.
  EXPECT_EQ(first, second);
  p.error.Release(first);
  p.error.Release(second);

  QEVError error = p.error.NewError("went wrong", "Mine", 42, 0, 0);
  EXPECT_EQ(p.error.AddRef(error), error);
  // This drops the reference AddRef took; the one from NewError remains, so the error can still be
  // read below.
  p.error.Release(error);
  EXPECT_STREQ(p.string.GetCString(p.error.GetErrorMessage(error)),
               "went wrong");
  EXPECT_STREQ(p.string.GetCString(p.error.GetComponent(error)), "Mine");
  EXPECT_EQ(p.error.GetID(error), 42);
  // The message atom is the interned one.
  qevhost::Atom same("went wrong");
  EXPECT_EQ(p.error.GetErrorMessage(error), same.get());
  EXPECT_EQ(broker().live().errors, 1);
  // The one atom counted is the one held by same, although the error uses that text too.
  EXPECT_EQ(broker().live().atoms, 1) << "the error's own atoms don't count";
  p.error.Release(error);
  p.error.Release(nullptr);
  EXPECT_EQ(broker().live().errors, 0);

  // Null message and component are accepted, and the message then reads as empty.
  QEVError blank = p.error.NewError(nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(qevhost::TakeErrorMessage(blank), "");
}

TEST_P(ServicesTest, MemoryBlocksKnowTheirSize) {
  void* block = p.memory.Alloc(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(p.memory.GetBlockSize(block), 10u);
  std::memset(block, 'x', 10);
  EXPECT_EQ(broker().live().memory_blocks, 1);
  EXPECT_EQ(broker().live().memory_bytes, 10);
  block = p.memory.Realloc(block, 1000);
  ASSERT_NE(block, nullptr);
  // Byte 9 is the last of the old 10, so finding it shows that the whole old content was carried
  // over.
  EXPECT_EQ(static_cast<char*>(block)[9], 'x');
  EXPECT_EQ(p.memory.GetBlockSize(block), 1000u);
  // The new size replaces the old one in the total: 1000, not 1010.
  EXPECT_EQ(broker().live().memory_bytes, 1000);
  // A block of size 0 is still a block: it has an address, counts as live and must be freed.
  void* empty = p.memory.Alloc(0);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(p.memory.GetBlockSize(empty), 0u);
  void* grown = p.memory.Realloc(nullptr, 3);
  EXPECT_EQ(p.memory.GetBlockSize(grown), 3u);
  EXPECT_EQ(broker().live().memory_blocks, 3);
  p.memory.Free(block);
  p.memory.Free(empty);
  p.memory.Free(grown);
  p.memory.Free(nullptr);
}

// What a document holds outside malloc's heap: a container's record always,
// a small memory block only where a fast broker pools it.
TEST_P(ServicesTest, PooledBytesCountRecordsAndPooledBlocks) {
  qevhost::Atom impl("Impl");
  // Read after the atom is made, so the differences below cover just the container and the block.
  const int64_t before = broker().pooled_bytes();
  QEVContainer c = nullptr;
  ASSERT_EQ(p.container.NewFullContainer(&c, nullptr, impl.get(), nullptr,
                                         impl.get(), 0, 0, 0),
            nullptr);
  // With 8-byte pointers this is 8 + 24 = 32 bytes, with 4-byte pointers 8 + 12 = 20.
  const int64_t record = 8 + 3 * sizeof(void*);
  EXPECT_EQ(broker().pooled_bytes() - before, record);
  void* block = p.memory.Alloc(20);
  const bool pooled =
      GetParam() == qevhost::BrokerMode::kFast && sizeof(void*) == 8;
  // The pool counts 24 bytes for the 20 requested. A fast 64-bit broker therefore shows 32 + 24 =
  // 56, other setups just the record.
  EXPECT_EQ(broker().pooled_bytes() - before, pooled ? record + 24 : record);
  p.memory.Free(block);
  qevhost::Release(c);
  EXPECT_EQ(broker().pooled_bytes(), before);
}

TEST_P(ServicesTest, SharedBuffersAreCountedAndSizeZeroIsGranted) {
  QEVSharedBuff buffer = p.buffer.NewBuffer(512, 0, 0, 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(p.buffer.GetSize(buffer), 512u);
  std::memset(p.buffer.GetBuffer(buffer), 0, 512);
  QEVSharedBuff empty = p.buffer.NewBuffer(0, 0, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(p.buffer.GetSize(empty), 0u);
  // Even an empty buffer has a non-null address, so null can be kept for failure.
  EXPECT_NE(p.buffer.GetBuffer(empty), nullptr);
  EXPECT_EQ(broker().live().shared_buffers, 2);

  auto delete_unowned =
      HostProcs::As<QEVHostSharedBuffDeleteUnownedProc>(p.buffer.DeleteUnowned);
  p.buffer.AddRef(buffer);
  // With two references the call deletes nothing and answers 0. After one Release a single
  // reference is left, and the same call deletes the buffer and answers 1. It uses up that
  // reference, so no Release follows.
  EXPECT_EQ(delete_unowned(buffer), 0);
  p.buffer.Release(buffer);
  EXPECT_EQ(broker().live().shared_buffers, 2);
  EXPECT_EQ(delete_unowned(buffer), 1);
  p.buffer.Release(empty);
  EXPECT_EQ(broker().live().shared_buffers, 0);
  p.buffer.Release(nullptr);
}

TEST_F(CheckedServicesTest, DeadAtomsErrorsBuffersAndBlocksAreRefused) {
  QEVAtom atom = p.string.NewStringAtom("short-lived");
  p.string.DeleteStringAtom(atom);
  QEVError error = p.error.NewError("gone", "Mine", 1, 0, 0);
  p.error.Release(error);
  QEVSharedBuff buffer = p.buffer.NewBuffer(4, 0, 0, 0);
  p.buffer.Release(buffer);
  void* block = p.memory.Alloc(64);
  ASSERT_NE(block, nullptr);
  // The bytes just before block + 32, where a header would be sought, lie inside this block;
  // zeroing gives them known contents.
  std::memset(block, 0, 64);

  // A refused call answers null where a pointer is expected and 0 where a number is.
  EXPECT_EQ(p.string.GetCString(atom), nullptr);
  p.string.AddRef(atom);
  EXPECT_EQ(p.error.AddRef(error), nullptr);
  EXPECT_EQ(p.error.GetID(error), 0);
  p.error.Release(error);
  EXPECT_EQ(p.buffer.GetBuffer(buffer), nullptr);
  EXPECT_EQ(p.buffer.GetSize(buffer), 0u);
  p.buffer.Release(buffer);
  // A core error released more often than it was taken.
  p.error.Release(p.error.GetCoreError(0));
  QEVError core = p.error.GetCoreError(0);
  p.error.Release(core);
  // The first Release matches GetCoreError; this second one has no reference behind it and is
  // counted as a dead use.
  p.error.Release(core);
  // An error's atom released by a client that does not hold it.
  QEVError held = p.error.NewError("message", "Mine", 0, 0, 0);
  p.string.DeleteStringAtom(p.error.GetErrorMessage(held));
  // The refused delete took nothing from the error, whose message is still readable.
  EXPECT_STREQ(p.string.GetCString(p.error.GetErrorMessage(held)), "message");
  p.error.Release(held);
  // A pointer into a live block has no live header in front of it.
  EXPECT_EQ(p.memory.GetBlockSize(static_cast<char*>(block) + 32), 0u);
  p.memory.Free(block);
  // Two uses of the atom, three of the error, three of the buffer, one extra core Release, one
  // atom not held and one inner pointer make 11.
  EXPECT_EQ(broker().dead_handle_uses(), 11);
  ExpectDeadHandleUses(11);
}

}  // namespace
