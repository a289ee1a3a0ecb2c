// Every kind of host stream, used only through the methods GetMethod finds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "host_procs.h"
#include "qevhost/handles.h"
#include "support/host_test.h"
#include "support/scratch_directory.h"

namespace {

using qevhost::StreamRef;
using qevhost::TakeError;

// A client stream object over a string, with a position.
struct ClientData {
  // Grows in Write and is never shortened there; each copy of the stream has its own string.
  std::string bytes;
  // May stand past the end of `bytes` after a seek: Read then gives 0 bytes, and Write fills the
  // gap with zeros.
  uint32_t position = 0;
  // Points to a counter outside the object, because Destroy deletes the object itself. Null when a
  // test does not count.
  int* destroyed = nullptr;
  // Goes up once for every callback that reaches its data through Of; Destroy does not.
  int calls = 0;

  static ClientData* Of(void* object) {
    auto* data = static_cast<ClientData*>(object);
    ++data->calls;
    return data;
  }
  static QEVError QEV_CALL Read(void* object, uint32_t* count, void* buffer,
                                uint32_t size) {
    ClientData* d = Of(object);
    // The end is tested before the subtraction, which would wrap for a position past the end. With
    // 11 bytes, position 6 and size 100 this gives 5; at position 11 it gives 0, which is success
    // with nothing read.
    const uint32_t n =
        d->position >= d->bytes.size()
            ? 0
            : std::min<uint32_t>(size, d->bytes.size() - d->position);
    std::memcpy(buffer, d->bytes.data() + d->position, n);
    d->position += n;
    *count = n;
    return nullptr;
  }
  static QEVError QEV_CALL Write(void* object, const void* bytes,
                                 uint32_t count) {
    ClientData* d = Of(object);
    // Resizing to the larger of the two lengths keeps the tail when a write lands inside the data:
    // one byte written at 0 of 11 leaves 11 bytes. When the write ends past the old length, the
    // new bytes start as zeros.
    d->bytes.resize(std::max<size_t>(d->bytes.size(), d->position + count));
    std::memcpy(&d->bytes[d->position], bytes, count);
    d->position += count;
    return nullptr;
  }
  // Copies the whole object, so the new stream starts at the same position but has its own bytes.
  // The `destroyed` pointer is copied too: destroying the copy adds to the same counter as
  // destroying the source.
  static QEVError QEV_CALL CreateCopy(void* object, QEVStream* out) {
    ClientData* d = Of(object);
    auto* copy = new ClientData(*d);
    copy->calls = 0;
    return NewPositionable(copy, out);
  }
  static QEVError QEV_CALL Rewind(void* object) {
    Of(object)->position = 0;
    return nullptr;
  }
  static QEVError QEV_CALL Mark(void* object, uint32_t* position) {
    *position = Of(object)->position;
    return nullptr;
  }
  // `position` carries a signed offset for origins 1 (current position) and 2 (end). With 11
  // bytes, 0xFFFFFFFB from the end is -5 and gives position 6. An origin other than 0, 1 or 2
  // leaves the position alone.
  static QEVError QEV_CALL Seek(void* object, uint32_t position,
                                int32_t origin) {
    ClientData* d = Of(object);
    if (origin == 0) d->position = position;
    if (origin == 1) d->position += static_cast<int32_t>(position);
    if (origin == 2) {
      d->position = d->bytes.size() + static_cast<int32_t>(position);
    }
    return nullptr;
  }
  // Frees the ClientData, so tests must not read through their own pointer to it once the stream
  // is gone.
  static void QEV_CALL Destroy(void* object) {
    auto* d = static_cast<ClientData*>(object);
    if (d->destroyed != nullptr) ++*d->destroyed;
    delete d;
  }
  // Looks the factory up through the current broker, so a broker must exist when it runs. `data`
  // must come from `new`: the stream takes it over and Destroy deletes it, also when the factory
  // refuses, so a caller never deletes it.
  static QEVError NewPositionable(ClientData* data, QEVStream* out) {
    auto factory =
        qevhost::Broker::Current()->Find<QEVNewClientPositionableStreamProc>(
            QEV_STREAM_FACTORY_INTERFACE, "NewClientPositionableStream",
            "QEVNewClientPositionableStreamProc");
    // CreateCopy fills two callback slots, so either way of copying gives a stream with data and
    // position of its own.
    return factory(out, data, &Read, &Write, &CreateCopy, &Rewind, &CreateCopy,
                   &Mark, &Seek, &Destroy);
  }
};

enum class Kind { kMemory, kBuffer, kFile, kClient };

// The names end up in the names of the parameterized tests, where GoogleTest accepts only letters,
// digits and underscores and wants each one to be unique.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kMemory:
      return "Memory";
    case Kind::kBuffer:
      return "Buffer";
    case Kind::kFile:
      return "File";
    case Kind::kClient:
      return "Client";
  }
  return "";
}

// Each test of this suite runs once per Kind and so may only ask for what all four kinds have in
// common. Growth past the capacity and data shared between copies differ by kind and are tested in
// StreamTest.
class StreamKindTest : public HostTest,
                       public ::testing::WithParamInterface<Kind> {
 protected:
  // A new stream of the kind; a buffer stream gets exactly `capacity` bytes.
  StreamRef Open(uint32_t capacity) {
    switch (GetParam()) {
      case Kind::kMemory:
        return StreamRef::Memory();
      case Kind::kBuffer: {
        HostProcs p(broker());
        QEVSharedBuff buffer = p.buffer.NewBuffer(capacity, 0, 0, 0);
        StreamRef stream = StreamRef::OverBuffer(buffer);
        // The stream holds a reference of its own, so dropping this one leaves the stream as the
        // sole owner and the buffer goes away with it.
        p.buffer.Release(buffer);
        return stream;
      }
      case Kind::kFile:
        // "w+b" creates or empties the file and allows both reading and writing, as the tests need
        // on one stream.
        return StreamRef::File(scratch_.PathOf("kind_file"), "w+b");
      case Kind::kClient: {
        QEVStream out = nullptr;
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
        // that returns a StreamRef cannot do. On failure the caller gets a stream over null.
        EXPECT_EQ(ClientData::NewPositionable(new ClientData, &out), nullptr);
        return StreamRef(out);
      }
    }
    return StreamRef();
  }

 private:
  qev_test::ScratchDirectory scratch_;
};

TEST_P(StreamKindTest, AnswersEveryMethodOfItsLevel) {
  StreamRef stream = Open(16);
  ASSERT_TRUE(stream);
  // The rows are expanded from the three lists of stream methods, so a method added to a list is
  // checked here without a change to the test.
  const struct {
    const char* method;
    const char* type;
  } rows[] = {
#define QEVHOST_ROW(method, type, ctype) {#method, type},
      QEV_SIMPLE_STREAM_METHODS(QEVHOST_ROW)
          QEV_REWINDABLE_STREAM_METHODS(QEVHOST_ROW)
              QEV_POSITIONABLE_STREAM_METHODS(QEVHOST_ROW)
#undef QEVHOST_ROW
  };
  HostProcs p(broker());
  for (const auto& row : rows) {
    qevhost::Atom method(row.method), type(row.type);
    // Reset for each row, so that the procedure found for the previous method cannot pass for this
    // one. GetMethod reports no error for a method it does not find; only the null procedure
    // tells.
    QEVProc proc = nullptr;
    EXPECT_EQ(p.container.GetMethod(&proc, QEVStreamAsContainer(stream.get()),
                                    method.get(), type.get(), 0),
              nullptr);
    EXPECT_NE(proc, nullptr) << row.method;
  }
  // One stream counts once as a stream and once as a container; the lookups must not have left
  // anything more behind.
  EXPECT_EQ(broker().live().streams, 1);
  EXPECT_EQ(broker().live().containers, 1);
}

TEST_P(StreamKindTest, WritesReadsMarksSeeksAndRewinds) {
  // The capacity is exactly the length of "hello world" (6 + 5 = 11). With a larger one the buffer
  // stream would end after the text, and the reads to the end and the seeks from the end would
  // differ from the other kinds.
  StreamRef stream = Open(11);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream.Write("hello ")) << stream.last_error();
  ASSERT_TRUE(stream.Write("world")) << stream.last_error();
  EXPECT_EQ(stream.Mark(), 11u);
  EXPECT_EQ(stream.ReadAll(), "");
  ASSERT_TRUE(stream.Rewind());
  EXPECT_EQ(stream.ReadAll(), "hello world");
  char byte;
  // Starts at a value the read cannot give, so the 0 below must have been written by the call.
  uint32_t count = 99;
  EXPECT_TRUE(stream.Read(&byte, 1, &count));
  EXPECT_EQ(count, 0u) << "0 bytes at the end";

  // ReadAll leaves the position at the end, and each case seeks from the start or the end, so no
  // case depends on the one before. The -5 from the end lands on 11 - 5 = 6, the "w".
  struct Case {
    uint32_t position;
    int32_t origin;
    const char* rest;
  } cases[] = {
      {6, 0, "world"},
      {0, 0, "hello world"},
      {static_cast<uint32_t>(-5), 2, "world"},
      {11, 0, ""},
  };
  for (const Case& t : cases) {
    ASSERT_TRUE(stream.Seek(t.position, t.origin)) << stream.last_error();
    EXPECT_EQ(stream.ReadAll(), t.rest) << t.position << "/" << t.origin;
  }
  ASSERT_TRUE(stream.Seek(2, 0));
  // From the current position: 2 - 1 = 1.
  ASSERT_TRUE(stream.Seek(static_cast<uint32_t>(-1), 1));
  EXPECT_EQ(stream.Mark(), 1u);
  ASSERT_TRUE(stream.Seek(0, 0));
  // Replaces the "h" only; a write inside the data must not cut off what follows it.
  ASSERT_TRUE(stream.Write("J"));
  ASSERT_TRUE(stream.Rewind());
  EXPECT_EQ(stream.ReadAll(), "Jello world");
}

TEST_P(StreamKindTest, IndependentCopiesKeepTheirOwnPosition) {
  // Nothing is written after the copy is made: whether copies share their data depends on the
  // kind, and only the positions are compared here.
  StreamRef stream = Open(11);
  ASSERT_TRUE(stream.Write("hello world"));
  ASSERT_TRUE(stream.Seek(6, 0));
  StreamRef copy = stream.Copy();
  ASSERT_TRUE(copy) << stream.last_error();
  EXPECT_EQ(broker().live().streams, 2);
  EXPECT_EQ(copy.Mark(), 6u) << "a copy starts where its source is";
  EXPECT_EQ(stream.ReadAll(), "world");
  EXPECT_EQ(copy.ReadAll(), "world");
  ASSERT_TRUE(copy.Rewind());
  // Rewinding the copy must not move the source, which stays where its ReadAll ended.
  EXPECT_EQ(stream.Mark(), 11u);
  EXPECT_EQ(copy.ReadAll(), "hello world");
}

INSTANTIATE_TEST_SUITE_P(AllKinds, StreamKindTest,
                         ::testing::Values(Kind::kMemory, Kind::kBuffer,
                                           Kind::kFile, Kind::kClient),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(KindName(info.param));
                         });

// Holds what the stream tests share, with the broker mode left to the derived class. HostTest is a
// base and so is built before `p`, whose tables are looked up through its broker.
class StreamFixture : public HostTest {
 protected:
  explicit StreamFixture(qevhost::BrokerMode mode)
      : HostTest(mode), p(broker()) {}
  HostProcs p;
  qev_test::ScratchDirectory scratch_;
};

// The streams' behaviour, on both modes.
class StreamTest : public StreamFixture,
                   public ::testing::WithParamInterface<qevhost::BrokerMode> {
 protected:
  // GetParam is static in GoogleTest, so it can be called here, before the WithParamInterface base
  // is built.
  StreamTest() : StreamFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(BothModes, StreamTest, kBothBrokerModes,
                         BrokerModeName);

// What needs the instrumentation of a checked broker.
class CheckedStreamTest : public StreamFixture {
 protected:
  CheckedStreamTest() : StreamFixture(qevhost::BrokerMode::kChecked) {}
};

TEST_P(StreamTest, CopiesOfAMemoryStreamShareTheData) {
  StreamRef stream = StreamRef::Memory();
  // Taken while the stream is still empty, so the read below shows that later writes reach the
  // copy. Its position is its own: it is still 0 after the source has written 6 bytes.
  StreamRef copy = stream.Copy();
  ASSERT_TRUE(stream.Write("shared"));
  EXPECT_EQ(copy.ReadAll(), "shared");
  // A seek past the end leaves a gap of zeros when written.
  ASSERT_TRUE(copy.Seek(8, 0));
  ASSERT_TRUE(copy.Write("!"));
  ASSERT_TRUE(stream.Rewind());
  // Six bytes, zeros at 6 and 7, and "!" at 8 make 9. The length is spelled out because a plain
  // literal would end at the first zero.
  EXPECT_EQ(stream.ReadAll(), std::string("shared\0\0!", 9));
}

// A write inside the data, across its end, at its end and past it.
TEST_P(StreamTest, MemoryStreamWritesOverAndPastTheEnd) {
  // The cases build on each other: `after` is the whole stream once this write has been added to
  // the earlier ones, so their order matters. "XYZW" at 4 crosses the end at 6 and makes 8 bytes;
  // "?" at 11 follows an end at 9, which leaves zeros at 9 and 10.
  struct Case {
    uint32_t at;
    const char* bytes;
    std::string after;
  } cases[] = {
      {0, "abcdef", "abcdef"},          {1, "QQ", "aQQdef"},
      {4, "XYZW", "aQQdXYZW"},          {8, "!", "aQQdXYZW!"},
      {11, "?", std::string("aQQdXYZW!\0\0?", 12)},
  };
  StreamRef stream = StreamRef::Memory();
  for (const Case& t : cases) {
    ASSERT_TRUE(stream.Seek(t.at, 0));
    ASSERT_TRUE(stream.Write(t.bytes));
    EXPECT_EQ(stream.Mark(), t.at + std::strlen(t.bytes));
    ASSERT_TRUE(stream.Rewind());
    EXPECT_EQ(stream.ReadAll(), t.after) << "after writing at " << t.at;
  }
}

TEST_P(StreamTest, SeekRejectsUnknownOriginsAndNegativePositions) {
  StreamRef stream = StreamRef::Memory();
  ASSERT_TRUE(stream.Write("abc"));
  EXPECT_FALSE(stream.Seek(0, 3));
  EXPECT_NE(stream.last_error().find("origin"), std::string::npos);
  // With 3 bytes and the position at 3, -4 from the end and -4 from the current position both come
  // to -1.
  EXPECT_FALSE(stream.Seek(static_cast<uint32_t>(-4), 2));
  EXPECT_FALSE(stream.Seek(static_cast<uint32_t>(-4), 1));
  // A refused seek leaves the position where it was.
  EXPECT_EQ(stream.Mark(), 3u);
}

TEST_P(StreamTest, BufferStreamNeverGrows) {
  QEVSharedBuff buffer = p.buffer.NewBuffer(4, 0, 0, 0);
  StreamRef stream = StreamRef::OverBuffer(buffer);
  ASSERT_TRUE(stream.Write("abc"));
  // Three bytes are in and one is free, so two more do not fit; the stream does not write the part
  // that would.
  EXPECT_FALSE(stream.Write("de"));
  EXPECT_EQ(stream.Mark(), 3u) << "a write that does not fit writes nothing";
  EXPECT_FALSE(stream.Seek(5, 0));
  EXPECT_EQ(std::memcmp(p.buffer.GetBuffer(buffer), "abc", 3), 0);
  // Gives up the test's reference; `buffer` is not used after this, and the count of 1 below is
  // the stream's own reference.
  p.buffer.Release(buffer);
  EXPECT_EQ(broker().live().shared_buffers, 1) << "the stream keeps it";
  ASSERT_TRUE(stream.Rewind());
  // A buffer stream ends at its capacity, not at the last byte written, so the untouched fourth
  // byte is read too, as zero.
  EXPECT_EQ(stream.ReadAll(), std::string("abc\0", 4));
  QEVStream none = nullptr;
  EXPECT_TRUE(
      TakeError(HostProcs::As<QEVHostNewPositionableBufferStreamProc>(
                    p.factory.NewPositionableBufferStream)(&none, nullptr))
          .is_error);
}

TEST_P(StreamTest, FileModes) {
  const std::string path = scratch_.PathOf("modes");
  struct Case {
    const char* mode;
    bool creates;  // opens a file that does not exist
  } cases[] = {{"r", false},   {"rb", false}, {"r+", false}, {"r+b", false},
               {"rb+", false}, {"w", true},   {"wb", true},  {"w+", true},
               {"w+b", true},  {"wb+", true}, {"a", true},   {"ab", true},
               {"a+", true},   {"a+b", true}, {"ab+", true}};
  for (const Case& t : cases) {
    // Each round starts without the file; otherwise one left by a mode that creates it would let a
    // later "r" open.
    std::remove(path.c_str());
    std::string error;
    StreamRef stream = StreamRef::File(path, t.mode, &error);
    EXPECT_EQ(static_cast<bool>(stream), t.creates) << t.mode;
    if (!t.creates) {
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    }
  }
  // Several of these begin like a good mode. They must be refused as a whole before the file is
  // touched, which the fopen below shows by finding no file.
  for (const char* bad : {"", "x", "rw", "r+b+", "br", "wx", "a+bb"}) {
    std::remove(path.c_str());
    std::string error;
    EXPECT_FALSE(StreamRef::File(path, bad, &error)) << bad;
    EXPECT_NE(error.find("bad open mode"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr) << "opened nothing";
  }
  std::string error;
  EXPECT_FALSE(StreamRef::File(path, nullptr, &error));
}

// Each block closes its stream before the next one opens the file, so the bytes written are in the
// file by then.
TEST_P(StreamTest, FileModesKeepTheirMeaning) {
  const std::string path = scratch_.PathOf("append");
  {
    StreamRef stream = StreamRef::File(path, "w");
    ASSERT_TRUE(stream.Write("first"));
  }
  {
    StreamRef stream = StreamRef::File(path, "a+");
    EXPECT_EQ(stream.Mark(), 5u) << "append starts at the end";
    // The seek succeeds but does not decide where the write goes: 7 bytes are added at 5, which
    // gives 12, not 7.
    ASSERT_TRUE(stream.Seek(0, 0));
    ASSERT_TRUE(stream.Write("+second"));
    EXPECT_EQ(stream.Mark(), 12u) << "append writes at the end";
  }
  {
    StreamRef stream = StreamRef::File(path, "r");
    EXPECT_EQ(stream.ReadAll(), "first+second");
    EXPECT_FALSE(stream.Write("x")) << "read-only";
    EXPECT_NE(stream.last_error().find(path), std::string::npos);
  }
}

#if !defined(_WIN32)
// Positions are 32 bits: a file stream's file ends at 4 GiB - 1 at most.
// Sparse files stand for the large ones; nothing is written to them but the
// bytes the cases name.
TEST_P(StreamTest, FileStreamsStopAtTheLastPositionAMarkCanAnswer) {
  constexpr uint64_t kLimit = UINT32_MAX;
  const std::string path = scratch_.PathOf("large");
  // Setting the length with ftruncate writes no data, so the file can be as long as needed at
  // little cost. A failing ASSERT in here leaves only the lambda, not the test.
  auto make_file = [&](uint64_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(::ftruncate(fileno(file), static_cast<off_t>(size)), 0);
    std::fclose(file);
  };
  auto file_size = [&] {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0
               ? static_cast<uint64_t>(status.st_size)
               : 0;
  };

  // Longer than the limit: refused at the open, in every mode that keeps
  // the bytes; "w" truncates, so it opens.
  make_file(kLimit + 11);
  // The file has 4294967295 + 11 = 4294967306 bytes, the number the error must name. The last
  // position would not fit the 32 bits of a mark.
  for (const char* mode : {"r", "rb", "r+", "a", "a+b"}) {
    std::string error;
    EXPECT_FALSE(StreamRef::File(path, mode, &error)) << mode;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("4294967306 bytes"), std::string::npos) << error;
    EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
  }
  EXPECT_EQ(file_size(), kLimit + 11) << "a refused open changes nothing";
  EXPECT_TRUE(StreamRef::File(path, "w"));

  // Exactly the limit: every position can be marked, and nothing is
  // written past it.
  make_file(kLimit);
  {
    StreamRef stream = StreamRef::File(path, "r+b");
    ASSERT_TRUE(stream) << stream.last_error();
    ASSERT_TRUE(stream.Seek(0, 2));
    EXPECT_EQ(stream.Mark(), kLimit);
    EXPECT_EQ(stream.ReadAll(), "");
    EXPECT_FALSE(stream.Write("x"));
    EXPECT_NE(stream.last_error().find("pass 4 GiB"), std::string::npos)
        << stream.last_error();
    // Three bytes are left before the limit: "four" would end one past it and is refused, while
    // "abc" ends exactly on it.
    ASSERT_TRUE(stream.Seek(static_cast<uint32_t>(kLimit - 3), 0));
    EXPECT_FALSE(stream.Write("four")) << "a write that would end past it";
    ASSERT_TRUE(stream.Write("abc")) << stream.last_error();
    EXPECT_EQ(stream.Mark(), kLimit);
    // Starts one byte before "abc", in the part of the file that was never written and so reads as
    // zero.
    ASSERT_TRUE(stream.Seek(static_cast<uint32_t>(-4), 2));
    EXPECT_EQ(stream.ReadAll(), std::string("\0abc", 4));
  }
  {
    StreamRef stream = StreamRef::File(path, "ab");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream.Mark(), kLimit) << "append starts at the end";
    // Position 0 would have room, but append puts the bytes at the end, where there is none, so
    // the write is refused.
    ASSERT_TRUE(stream.Seek(0, 0));
    EXPECT_FALSE(stream.Write("x")) << "append writes at the end";
  }
  EXPECT_EQ(file_size(), kLimit);
}

// A Write carries a 32-bit count; a longer view reaches the stream whole,
// in several calls. The view is untouched reserved memory: the sink only
// counts.
TEST_P(StreamTest, WriteOfAViewPast32BitsPassesEveryByte) {
  if (sizeof(size_t) < 8) GTEST_SKIP() << "no such view on a 32-bit build";
  // Takes any count without looking at the bytes, so the pages of the view are never read in.
  struct Sink {
    uint64_t bytes = 0;
    uint32_t largest = 0;
    static QEVError QEV_CALL Read(void*, uint32_t*, void*, uint32_t) {
      return nullptr;
    }
    static QEVError QEV_CALL Write(void* object, const void*, uint32_t count) {
      auto* sink = static_cast<Sink*>(object);
      sink->bytes += count;
      sink->largest = std::max(sink->largest, count);
      return nullptr;
    }
  };
  // 2^32 + 16 = 4294967312 bytes. A length cut to 32 bits would be 16, so the total at the end
  // shows whether bytes were lost.
  const size_t size = (size_t{1} << 32) + 16;
  // MAP_NORESERVE asks for address space without setting memory aside for it, which lets a view
  // over 4 GiB be mapped on a small machine.
  void* view = ::mmap(nullptr, size, PROT_READ,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(view, MAP_FAILED);
  Sink sink;
  QEVStream out = nullptr;
  auto simple = HostProcs::As<QEVHostNewClientSimpleStreamProc>(
      p.factory.NewClientSimpleStream);
  // The sink is on the stack, so there is no destroy callback. The block below ends the stream
  // while the sink still exists.
  ASSERT_EQ(simple(&out, &sink, &Sink::Read, &Sink::Write, nullptr), nullptr);
  {
    StreamRef stream(out);
    EXPECT_TRUE(stream.Write(std::string_view(static_cast<char*>(view), size)));
  }
  ::munmap(view, size);
  EXPECT_EQ(sink.bytes, uint64_t{size});
  // One call carries the largest count 32 bits can hold, 4294967295, which leaves 17 bytes of the
  // view for the rest.
  EXPECT_EQ(sink.largest, UINT32_MAX);
}
#endif

#ifndef _WIN32
// A symbolic link put where a file was expected (a temporary file's reserved
// name swapped for one) never receives the writes: every mode that may write
// refuses a last component that is a link, with the link's path in the
// error, and leaves the link's target as it was; reading follows links.
TEST_P(StreamTest, WritingModesRefuseASymbolicLink) {
  const std::string target = scratch_.PathOf("target");
  const std::string link = scratch_.PathOf("link");
  const std::string dangling = scratch_.PathOf("dangling");
  const std::string absent = scratch_.PathOf("absent");
  {
    std::ofstream out(target, std::ios::binary);
    out << "keep";
  }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink(absent.c_str(), dangling.c_str()), 0);
  for (const char* mode : {"r+", "r+b", "rb+", "w", "wb", "w+", "w+b", "wb+",
                           "a", "ab", "a+", "a+b", "ab+"}) {
    // The two links fail in different ways if followed: a write through `link` would change the
    // target, and a creating mode through `dangling` would make the file `absent`. Both outcomes
    // are checked after the loop.
    for (const std::string& name : {link, dangling}) {
      std::string error;
      EXPECT_FALSE(StreamRef::File(name, mode, &error)) << mode << " " << name;
      EXPECT_NE(error.find("'" + name + "': the name is a symbolic link"),
                std::string::npos)
          << error;
    }
  }
  std::ifstream in(target, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "keep");
  EXPECT_FALSE(scratch_.Exists("absent")) << "a dangling link made its target";
  for (const char* mode : {"r", "rb"}) {
    StreamRef stream = StreamRef::File(link, mode);
    ASSERT_TRUE(stream) << mode;
    EXPECT_EQ(stream.ReadAll(), "keep");
  }
}
#endif

TEST_P(StreamTest, ClientStreamsCallBackWithTheirObject) {
  int destroyed = 0;
  auto* data = new ClientData;
  data->destroyed = &destroyed;
  QEVStream out = nullptr;
  ASSERT_EQ(ClientData::NewPositionable(data, &out), nullptr);
  {
    // The stream owns `data` from here on. The block ends it, so `data` is read only inside the
    // block and the counter after it.
    StreamRef stream(out);
    ASSERT_TRUE(stream.Write("abc"));
    EXPECT_EQ(data->bytes, "abc");
    EXPECT_EQ(stream.Mark(), 3u);
    // Write and Mark each reach the object at least once; the exact number of calls is left open.
    EXPECT_GE(data->calls, 2);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST_P(StreamTest, ClientStreamsOfLowerLevelsAnswerOnlyTheirMethods) {
  int destroyed = 0;
  auto simple = HostProcs::As<QEVHostNewClientSimpleStreamProc>(
      p.factory.NewClientSimpleStream);
  auto rewindable = HostProcs::As<QEVHostNewClientRewindableStreamProc>(
      p.factory.NewClientRewindableStream);
  auto* a = new ClientData;
  auto* b = new ClientData;
  // Both objects count into one variable, so the 2 at the end means one Destroy for each.
  a->destroyed = b->destroyed = &destroyed;
  QEVStream simple_out = nullptr, rewindable_out = nullptr;
  ASSERT_EQ(simple(&simple_out, a, &ClientData::Read, &ClientData::Write,
                   &ClientData::Destroy),
            nullptr);
  ASSERT_EQ(rewindable(&rewindable_out, b, &ClientData::Read,
                       &ClientData::Write, &ClientData::CreateCopy,
                       &ClientData::Rewind, &ClientData::Destroy),
            nullptr);
  StreamRef s(simple_out), r(rewindable_out);
  EXPECT_TRUE(s.Write("xy"));
  // A simple stream has no Rewind method, and the StreamRef answers false for it. The rewindable
  // stream below does rewind, but has neither Seek nor Mark.
  EXPECT_FALSE(s.Rewind());
  EXPECT_TRUE(r.Write("xy"));
  EXPECT_TRUE(r.Rewind());
  EXPECT_EQ(r.ReadAll(), "xy");
  EXPECT_FALSE(r.Seek(0, 0));
  // UINT32_MAX stands for "no mark" here, though it is also a real position: the end of a file
  // stream at its limit.
  EXPECT_EQ(r.Mark(), UINT32_MAX);
  // Dropping the references destroys both streams now, before the count is checked, rather than at
  // the end of the test.
  s = StreamRef();
  r = StreamRef();
  EXPECT_EQ(destroyed, 2);
}

TEST_F(CheckedStreamTest, FailedClientStreamIsDestroyedByTheHost) {
  int destroyed = 0;
  auto* data = new ClientData;
  data->destroyed = &destroyed;
  QEVStream out = nullptr;
  // A missing callback.
  EXPECT_TRUE(TakeError(p.factory.NewClientPositionableStream(
                            &out, data, &ClientData::Read, &ClientData::Write,
                            &ClientData::CreateCopy, &ClientData::Rewind,
                            &ClientData::CreateCopy, &ClientData::Mark, nullptr,
                            &ClientData::Destroy))
                  .is_error);
  // The factory took the object over although it refused to make a stream: it is destroyed exactly
  // once, and the test must not delete it.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(out, nullptr);
  // The factory made to fail.
  data = new ClientData;
  data->destroyed = &destroyed;
  // The next call of the stream factory is to fail, this time with all callbacks in place, so the
  // error comes from the broker and not from the arguments.
  broker().FailNth(qevhost::Facility::kStreamFactory, 1);
  qevhost::ErrorInfo info = TakeError(ClientData::NewPositionable(data, &out));
  EXPECT_EQ(info.component, "ZOR");
  EXPECT_EQ(info.id, 1);
  EXPECT_EQ(destroyed, 2);
}

TEST_P(StreamTest, WithheldStreamMethodsAreNotFound) {
  broker().WithholdStreamMethod("Seek");
  StreamRef stream = StreamRef::Memory();
  qevhost::Atom seek("Seek"), type("QEVPositionableStreamSeekProc");
  QEVProc proc = nullptr;
  // A withheld method is not an error: GetMethod answers null for the error and leaves the
  // procedure null.
  EXPECT_EQ(p.container.GetMethod(&proc, QEVStreamAsContainer(stream.get()),
                                  seek.get(), type.get(), 0),
            nullptr);
  EXPECT_EQ(proc, nullptr);
  broker().ClearWithholding();
  // The same stream now finds its method, so withholding acts when a method is looked up, not when
  // the stream is made.
  EXPECT_EQ(p.container.GetMethod(&proc, QEVStreamAsContainer(stream.get()),
                                  seek.get(), type.get(), 0),
            nullptr);
  EXPECT_NE(proc, nullptr);
}

TEST_F(CheckedStreamTest, StreamMethodsRefuseOtherContainers) {
  qevhost::Atom impl("Impl");
  QEVContainer plain = nullptr;
  ASSERT_EQ(p.container.NewFullContainer(&plain, nullptr, impl.get(), nullptr,
                                         impl.get(), 0, 0, 0),
            nullptr);
  // Releases the container at the end of the test.
  qevhost::ContainerRef held(plain);
  // Found by its interface name and not through GetMethod, which would not give a stream's Read
  // for a plain container; this way it can be called on the wrong one.
  auto read = broker().Find<QEVStreamReadProc>("QEVHostMemoryStream", "Read",
                                               "QEVSimpleStreamReadProc");
  ASSERT_NE(read, nullptr);
  char buffer[4];
  // Starts at a number other than 0, so the check below shows that a refused read still sets the
  // count.
  uint32_t count = 7;
  EXPECT_TRUE(
      TakeError(read(QEVContainerAsStream(plain), &count, buffer, 4)).is_error);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(TakeError(read(nullptr, &count, buffer, 4)).is_error);
  // A stream that is gone is detected, not followed.
  QEVStream dead = StreamRef::Memory().get();
  EXPECT_TRUE(TakeError(read(dead, &count, buffer, 4)).is_error);
  // Only the stale stream counts as a dead handle; the plain container and the null stream are
  // refused without being counted.
  ExpectDeadHandleUses(1);
}

}  // namespace
