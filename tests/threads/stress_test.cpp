// Many threads using the module at once through the published procedures, as
// a host's threads do: each builds, clones, compares, writes, reads back,
// validates and walks objects of its own, and all of them read one shared
// dictionary and use one shared streamer and one shared validator. The module
// is loaded from its file, so its caches start empty and the threads' first
// calls race to fill them. On both broker modes. The ThreadSanitizer build
// (QEV_TSAN=ON) runs this suite to prove the absence of data races; in the
// other builds it checks that every thread gets the right answers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "qev/qev.h"
#include "qevhost/handles.h"
#include "qevhost/module.h"
#include "support/host_test.h"
#include "support/run_together.h"
#include "support/module_procs.h"
#include "support/scratch_directory.h"

namespace {

using Procs = qev_test::ModuleProcs;

constexpr int kThreads = 8;

constexpr const char kSchema[] =
    "< Record < category dict required < id Id name string values Values "
    "nested Nested > optional < label unicodestring extra any > >"
    "  Id < category int min 0 >"
    "  Values < category array membertype real minlen 1 >"
    "  Nested < category dict required < deep Deep > optional < k string > >"
    "  Deep < category array membertype string minlen 1 > >";

// The shared dictionary: valid as a Record, with paths of every depth.
constexpr const char kShared[] =
    "< id 7 name (shared dictionary) values [ 1 2.5 -30 0.125 ] "
    "label `005100450056` nested < deep [ a b (c d) ] k K > "
    "extra < x [ 10 < y 11 > ] > >";

constexpr int kSharedKeys = 6;  // id name values label nested extra

// Releases a container when the scope ends.
using Ref = qevhost::ContainerRef;

// Counts the validation messages of the calling thread.
thread_local int t_messages = 0;
void QEV_CALL CountMessage(const char*) { ++t_messages; }

POSObjectIsEqualProc IsEqualOf(QEVContainer object) {
  return reinterpret_cast<POSObjectIsEqualProc>(
      qevhost::GetMethod(object, "IsEqual", "POSObjectIsEqualProc"));
}

POSObjectCloneProc CloneOf(QEVContainer object) {
  return reinterpret_cast<POSObjectCloneProc>(
      qevhost::GetMethod(object, "Clone", "POSObjectCloneProc"));
}

bool Equal(QEVContainer a, QEVContainer b) {
  POSObjectIsEqualProc is_equal = IsEqualOf(a);
  return is_equal != nullptr && is_equal(a, b) == 1;
}

// Counts the checks of all threads that failed, and the line of one.
struct Tally {
  std::atomic<int> count{0};
  std::atomic<int> line{0};
};
#define check(ok)                 \
  do {                            \
    if (!(ok)) {                  \
      wrong.count.fetch_add(1);   \
      wrong.line.store(__LINE__); \
    }                             \
  } while (false)

using qev_test::RunTogether;

class ThreadStressTest
    : public HostTest,
      public ::testing::WithParamInterface<qevhost::BrokerMode> {
 protected:
  ThreadStressTest() : HostTest(GetParam()) {}

  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(module_.Load(QEV_MODULE_FILE)) << module_.error();
    ASSERT_TRUE(module_.Initialize(broker())) << module_.error();
  }

  void TearDown() override {
    module_.Terminate();
    for (const std::string& report : broker().reports()) {
      ADD_FAILURE() << "reported: " << report;
    }
    HostTest::TearDown();
  }

  // The workload of the tests below; with move_counter, one more thread
  // moves the broker's unregister counter meanwhile.
  void ShareOneDictionary(bool move_counter);

  qevhost::Module module_;
};

INSTANTIATE_TEST_SUITE_P(BothModes, ThreadStressTest, kBothBrokerModes,
                         BrokerModeName);

// Right after initialisation every thread makes and uses one object of each
// kind, so that the first fills of all the module's caches race.
TEST_P(ThreadStressTest, FirstUseOfEveryInterfaceRaces) {
  const Procs p(broker());
  ASSERT_TRUE(p.complete());
  const qev_test::ScratchDirectory scratch;  // the temporary directory
  Tally wrong;
  RunTogether(kThreads, [&](int t) {
    const Ref number(p.number.NewPOSNumber(t + 0.5));
    check(p.number.IsPOSNumber(number.get()) == 1 &&
          p.number.Get(number.get()) == t + 0.5);
    const Ref text(p.string.NewPOSString("text"));
    check(std::string(p.string.Get(text.get())) == "text");
    const uint16_t units[] = {0x51, 0x45, 0};
    const Ref unicode(p.unicode.NewPOSUnicodeString(units));
    check(p.unicode.Get(unicode.get())[1] == 0x45);
    const Ref bin(p.binData.NewPOSBinData("type", units, sizeof units));
    check(p.binData.GetSize(bin.get()) == sizeof units);
    int pointee = 0;
    const Ref raw(p.rawPointer.NewPOSRawPointer(&pointee, nullptr));
    check(p.rawPointer.GetRawPointer(raw.get()) == &pointee);
    const Ref array(p.array.NewPOSArray());
    p.array.Append(array.get(), number.get());
    check(p.array.Count(array.get()) == 1);
    const Ref dict(p.dict.NewPOSDict());
    const qevhost::Atom key("key");
    p.dict.Put(dict.get(), key.get(), array.get());
    const Ref iterator(p.iterator.NewPOSDictIterator(dict.get()));
    p.iterator.Begin(iterator.get());
    check(p.iterator.IsDone(iterator.get()) == 0 &&
          std::string(p.iterator.CurKey(iterator.get())) == "key");
    const Ref clone(CloneOf(dict.get())(dict.get()));
    check(Equal(dict.get(), clone.get()));
    const Ref copy(p.object.Clone(clone.get()));
    check(p.object.IsEqual(copy.get(), dict.get()) == 1);
    const Ref parsed(p.statics.CreateFromText(kShared, nullptr));
    check(parsed.get() != nullptr);
    const char bad[] = "< a [ 1 > ";
    const char* position = nullptr;
    check(p.statics.CreateFromText(bad, &position) == nullptr &&
          position != nullptr && position > bad && position < bad + sizeof bad);
    const Ref schema(p.statics.CreateFromText(kSchema, nullptr));
    check(p.structValidator.ValidateSchema(schema.get(), nullptr) == 1);
    const Ref validator(
        p.structValidator.NewPOSStructValidator(schema.get()));
    const qevhost::Atom record("Record");
    check(p.validator.Validate(validator.get(), parsed.get(), record.get(),
                                nullptr) == 1);
    const Ref streamer(p.streamer.NewPOSStreamer());
    qevhost::StreamRef stream = qevhost::StreamRef::Memory();
    check(p.streamer.Serialize(streamer.get(), stream.get(), parsed.get(),
                                nullptr) == 1);
    check(stream.Rewind());
    const Ref read(p.streamer.Deserialize(streamer.get(), stream.get()));
    check(Equal(parsed.get(), read.get()));
    QEVContainer temp_dir = nullptr;
    check(p.dir.GetTempDir(&temp_dir) == nullptr && temp_dir != nullptr);
    const Ref dir(temp_dir);
    const qevhost::Atom prefix("file"), extension("txt");
    QEVAtom unique = nullptr;
    check(p.dir.CreateUniqueFilename(&unique, dir.get(), prefix.get(),
                                      extension.get()) == nullptr);
    const qevhost::Atom name = qevhost::Atom::Adopt(unique);
    // An error made and released on every thread.
    const qevhost::Atom missing("missing");
    check(qevhost::TakeError(p.dir.Delete(dir.get(), missing.get())).message ==
          "QEVUtilsDirImpl::Delete: Invalid filename");
    // A temporary-file stream: its file goes with its last reference.
    QEVStream raw_stream = nullptr;
    check(p.tempFile.NewTempFileStream(&raw_stream, "stress", "tmp", "w+b") ==
          nullptr);
    qevhost::StreamRef file(raw_stream);
    check(p.streamer.Serialize(streamer.get(), file.get(), parsed.get(),
                                nullptr) == 1);
    check(file.Rewind());
    const Ref read_back(p.streamer.Deserialize(streamer.get(), file.get()));
    check(Equal(parsed.get(), read_back.get()));
  });
  EXPECT_EQ(wrong.count.load(), 0) << "first at line " << wrong.line.load();
  // One file per thread, each under a name of its own; the temporary
  // files are gone.
  EXPECT_EQ(scratch.Entries().size(), static_cast<size_t>(kThreads));
}

void ThreadStressTest::ShareOneDictionary(bool move_counter) {
  const Procs p(broker());
  ASSERT_TRUE(p.complete());
  const Ref shared(p.statics.CreateFromText(kShared, nullptr));
  const Ref schema(p.statics.CreateFromText(kSchema, nullptr));
  ASSERT_TRUE(shared && schema);
  const Ref streamer(p.streamer.NewPOSStreamer());
  const Ref validator(p.structValidator.NewPOSStructValidator(schema.get()));
  ASSERT_TRUE(streamer && validator);
  // What the shared dictionary's TypeA text is, written before the threads.
  std::string shared_text;
  {
    qevhost::StreamRef stream = qevhost::StreamRef::Memory();
    ASSERT_EQ(p.streamer.Serialize(streamer.get(), stream.get(), shared.get(),
                                    nullptr),
              1);
    ASSERT_TRUE(stream.Rewind());
    shared_text = stream.ReadAll();
  }

  constexpr int kRounds = 40;
  Tally wrong;
  std::atomic<int> finished{0};
  RunTogether(move_counter ? kThreads + 1 : kThreads, [&](int t) {
    if (t == kThreads) {
      // Moves the unregister counter, so that every cache is refilled while
      // the other threads call through it.
      while (finished.load() < kThreads) {
        broker().Unregister("QEVStressTestUnrelated");
        std::this_thread::yield();
      }
      return;
    }
    const qevhost::Atom record("Record");
    for (int round = 0; round < kRounds; ++round) {
      // An object of this thread's own, built through the procedures.
      const Ref own(p.dict.NewPOSDict());
      const qevhost::Atom id("id");
      const qevhost::Atom name("name");
      const qevhost::Atom values("values");
      const qevhost::Atom nested("nested");
      const qevhost::Atom deep("deep");
      p.dict.Put(own.get(), id.get(), p.number.NewPOSNumber(t * 100 + round));
      const std::string label = "thread " + std::to_string(t);
      p.dict.Put(own.get(), name.get(), p.string.NewPOSString(label.c_str()));
      const QEVContainer numbers = p.array.NewPOSArray();
      p.dict.Put(own.get(), values.get(), numbers);
      for (int i = 0; i < 8; ++i) {
        p.array.Append(numbers, p.number.NewPOSNumber(i * 0.25 + t));
      }
      const QEVContainer inner = p.dict.NewPOSDict();
      p.dict.Put(own.get(), nested.get(), inner);
      const QEVContainer words = p.array.NewPOSArray();
      p.dict.Put(inner, deep.get(), words);
      p.array.Append(words, p.string.NewPOSString("w"));
      // Atoms that every thread interns and drops.
      const qevhost::Atom key("key" + std::to_string(round % 16));
      const qevhost::Atom extra("extra");
      const QEVContainer more = p.dict.NewPOSDict();
      p.dict.Put(own.get(), extra.get(), more);
      p.dict.Put(more, key.get(), p.number.NewPOSNumber(round));

      // Validation through the shared validator: valid, then not.
      check(p.validator.Validate(validator.get(), own.get(), record.get(),
                                  CountMessage) == 1);
      t_messages = 0;
      p.array.Append(words, p.number.NewPOSNumber(1));
      check(p.validator.Validate(validator.get(), own.get(), record.get(),
                                  CountMessage) == 0 &&
            t_messages > 0);
      p.array.Remove(words, 1);

      // Clone, compare, write and read back through the shared streamer.
      const Ref clone(CloneOf(own.get())(own.get()));
      check(Equal(own.get(), clone.get()) && Equal(clone.get(), own.get()));
      qevhost::StreamRef stream = qevhost::StreamRef::Memory();
      check(p.streamer.Serialize(streamer.get(), stream.get(), own.get(),
                                  nullptr) == 1);
      check(stream.Rewind());
      const Ref read(p.streamer.Deserialize(streamer.get(), stream.get()));
      check(read && Equal(own.get(), read.get()));
      const std::string path = "extra.key" + std::to_string(round % 16);
      const qevhost::Atom path_atom(path);
      const QEVContainer reached = p.dict.DeepGet(read.get(), path_atom.get());
      check(reached != nullptr && p.number.Get(reached) == round);

      // The shared dictionary, read by every thread at once.
      const QEVContainer label_value = p.dict.Get(shared.get(), name.get());
      check(label_value != nullptr &&
            std::string(p.string.Get(label_value)) == "shared dictionary");
      const qevhost::Atom far("extra.x[1].y");
      const QEVContainer y = p.dict.DeepGet(shared.get(), far.get());
      check(y != nullptr && p.number.Get(y) == 11);
      const qevhost::Atom word("nested.deep[2]");
      const QEVContainer cd = p.dict.DeepGet(shared.get(), word.get());
      check(cd != nullptr && std::string(p.string.Get(cd)) == "c d");
      const Ref iterator(p.iterator.NewPOSDictIterator(shared.get()));
      int keys = 0;
      for (p.iterator.Begin(iterator.get());
           p.iterator.IsDone(iterator.get()) == 0;
           p.iterator.Next(iterator.get())) {
        ++keys;
      }
      check(keys == kSharedKeys);
      const qevhost::Atom values_path("values");
      const QEVContainer shared_values =
          p.dict.DeepGet(shared.get(), values_path.get());
      check(p.array.Count(shared_values) == 4 &&
            p.number.Get(p.array.GetAt(shared_values, 3)) == 0.125);
      const Ref shared_clone(CloneOf(shared.get())(shared.get()));
      check(Equal(shared.get(), shared_clone.get()) &&
            !Equal(shared.get(), own.get()));
      check(p.validator.Validate(validator.get(), shared.get(), record.get(),
                                  CountMessage) == 1);
      qevhost::StreamRef shared_stream = qevhost::StreamRef::Memory();
      check(p.streamer.Serialize(streamer.get(), shared_stream.get(),
                                  shared.get(), nullptr) == 1);
      check(shared_stream.Rewind() && shared_stream.ReadAll() == shared_text);
      check(p.structValidator.ValidateSchema(schema.get(), nullptr) == 1);
    }
    finished.fetch_add(1);
  });
  EXPECT_EQ(wrong.count.load(), 0) << "first at line " << wrong.line.load();
}

// Threads build, clone, compare, write, read back, validate and walk their own
// objects, while all of them read one dictionary (get, deep get, iterate,
// compare, clone, write) through one shared streamer and one shared
// validator, and intern the same key atoms.
TEST_P(ThreadStressTest, ThreadsShareOneDictionaryAndMakeTheirOwn) {
  ShareOneDictionary(false);
}

// The same while every cache of the module is refilled again and again: an
// unregistration moves the counter that the caches follow.
TEST_P(ThreadStressTest, CachesRefillWhileThreadsCallThroughThem) {
  ShareOneDictionary(true);
}

#ifndef _WIN32
// A same-user thread replaces the files that temporary-file streams reserve
// with symbolic links to a file of its choice, in a loop, between the
// reservation and the host's open by name, while other threads open streams
// and write through them. The writes never reach the link's target: the
// host's file factory refuses a link for a mode that writes, and the stream
// then fails with the host's error.
TEST_P(ThreadStressTest, SwappedTemporaryNamesNeverRedirectWrites) {
  const Procs p(broker());
  ASSERT_TRUE(p.complete());
  const qev_test::ScratchDirectory scratch;  // the temporary directory
  const std::string target = scratch.PathOf("target");
  {
    std::ofstream out(target, std::ios::binary);
    out << "keep";
  }
  constexpr int kNames = 8;
  constexpr int kStreamsPerThread = 2000;
  std::atomic<bool> done{false};
  std::atomic<int> swaps{0};
  auto swap = [&](int swapper) {
    const std::string link = scratch.PathOf("link" + std::to_string(swapper));
    char name[32];
    while (!done.load()) {
      for (int i = 0; i < kNames; ++i) {
        std::snprintf(name, sizeof name, "swap%04X.tmp", i);
        const std::string path = scratch.PathOf(name);
        struct stat status;
        if (lstat(path.c_str(), &status) != 0) continue;
        if (S_ISLNK(status.st_mode)) {
          unlink(path.c_str());  // the name is free again
        } else if (symlink(target.c_str(), link.c_str()) == 0) {
          if (rename(link.c_str(), path.c_str()) == 0) swaps.fetch_add(1);
          unlink(link.c_str());
        }
      }
    }
  };
  std::thread swappers[] = {std::thread(swap, 0), std::thread(swap, 1)};
  Tally wrong;
  std::atomic<int> opened{0};
  RunTogether(4, [&](int) {
    for (int n = 0; n < kStreamsPerThread; ++n) {
      QEVStream raw_stream = nullptr;
      QEVError error =
          p.tempFile.NewTempFileStream(&raw_stream, "swap", "tmp", "w+b");
      if (error != nullptr) {
        qevhost::TakeError(error);
        continue;
      }
      qevhost::StreamRef stream(raw_stream);
      check(stream.Write("written through a temporary-file stream"));
      opened.fetch_add(1);
    }
  });
  done.store(true);
  for (std::thread& swapper : swappers) swapper.join();
  EXPECT_EQ(wrong.count.load(), 0) << "first at line " << wrong.line.load();
  EXPECT_GT(opened.load(), 0);
  std::ifstream in(target, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "keep") << swaps.load() << " swaps, "
                                << opened.load() << " streams";
}
#endif

}  // namespace
