// Handles on host streams, and the module's own streams offered to the
// broker.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "runtime/client_stream.h"
#include "runtime/container_ref.h"
#include "runtime/errors.h"
#include "runtime/host_interfaces.h"
#include "runtime/stream_handles.h"
#include "runtime/string_atom.h"
#include "support/module_test.h"

namespace {

using namespace QEV_T_MT;

// Covers both directions: handles used on streams the host makes, and library objects offered to
// the host as streams. Tests of the second kind either go through a handle, where a failure
// arrives as an exception, or call the raw procedures obtained from Method, where the returned
// error and the out values can be checked separately.
class StreamsTest : public ModuleTest {
 protected:
  QEVStream NewMemoryStream() {
    QEVStream stream = nullptr;
    ThrowIfError(GetStreamFactory()->NewPositionableMemoryStream(&stream));
    return stream;
  }

  // The stream's own procedure for a method, as a client of the broker
  // finds it.
  template <class Proc>
  Proc Method(QEVStream stream, const char* method, const char* procType) {
    // The lookup uses the method name together with the procedure type name. Proc has to be the
    // type that procType names, because the cast at the end checks nothing.
    CQEVStringAtom methodAtom(method);
    CQEVStringAtom procTypeAtom(procType);
    QEVProc proc = nullptr;
    ThrowIfError(HostContainer().GetMethod(&proc, QEVStreamAsContainer(stream),
                                           methodAtom.Atom(),
                                           procTypeAtom.Atom(), 0));
    EXPECT_NE(proc, nullptr) << method;
    return reinterpret_cast<Proc>(proc);
  }
};

TEST_F(StreamsTest, HandleReadsWritesMarksAndSeeks) {
  CQEVPositionableStream stream(NewMemoryStream());
  stream.Write("hello world", 11);
  EXPECT_EQ(stream.Mark(), 11u);
  stream.Seek(6);
  EXPECT_EQ(stream.Mark(), 6u);
  char buffer[16] = {};
  // Asks for 16 bytes, but only 11 - 6 = 5 are left. The zeroed buffer supplies the terminator
  // that the string comparison needs.
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "world");
  // At the end of the stream a read yields zero bytes and no exception.
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
}

TEST_F(StreamsTest, HandlesOfOneSignatureFetchTheMethodsOnce) {
  CQEVPositionableStream first(NewMemoryStream());
  // The first handle is made before the reset, so its lookups are not counted. The two later ones,
  // one of them of another handle type, must manage without any.
  broker().ResetCallCounts();
  CQEVPositionableStream second(NewMemoryStream());
  CQEVRewindableStream third(NewMemoryStream());
  EXPECT_EQ(broker().get_method_calls(), 0);
}

TEST_F(StreamsTest, HandleOnAnIncompleteStreamIsRefused) {
  for (const char* method : {"Seek", "Rewind", "Read"}) {
    SCOPED_TRACE(method);
    broker().WithholdStreamMethod(method);
    broker().Unregister("SomeOtherInterface");
    try {
      CQEVPositionableStream stream(NewMemoryStream());
      ADD_FAILURE() << "an incomplete stream was accepted";
    } catch (const CQEVError& error) {
      EXPECT_STREQ(error.what(), "invalid container");
    }
    // The reference taken was given back: the stream is gone.
    EXPECT_EQ(broker().live().streams, 0);
    // Each round must lack just its own method, so the withheld one is given back before the next.
    broker().ClearWithholding();
  }
  EXPECT_THROW(CQEVRewindableStream(nullptr), CQEVError);
}

// A library stream over a string; each operation can be made to fail.
class TextStream : public QEVClientPositionableStream {
 public:
  enum Failure { kNone, kPOSException, kBadAlloc };

  TextStream(int* destroyed, Failure failure)
      : destroyed_(destroyed), failure_(failure) {}
  // Counts into the test's own variable, which must outlive the stream. Both a missing and a
  // repeated deletion show up in the number.
  ~TextStream() override { ++*destroyed_; }

  uint32_t Read(void* buffer, uint32_t size) override {
    Fail();
    // The subtraction cannot wrap: Write leaves position_ at or before the end of the text, and
    // Seek clamps to it.
    uint32_t count =
        static_cast<uint32_t>(std::min<size_t>(size, text_.size() - position_));
    std::memcpy(buffer, text_.data() + position_, count);
    position_ += count;
    return count;
  }
  void Write(const void* bytes, uint32_t count) override {
    Fail();
    // Overwrites what is there and grows the text past its end. With 6 bytes and position 5,
    // writing 3 replaces the last byte and gives 8 bytes, position 8.
    text_.replace(position_, count, static_cast<const char*>(bytes), count);
    position_ += count;
  }
  void Rewind() override { Seek(0, 0); }
  QEVStream CreateIndependentlyPositionableStream() override {
    Fail();
    return nullptr;
  }
  void Seek(uint32_t position, int32_t) override {
    Fail();
    // A position past the end lands on the end, so 20 in a 6-byte text becomes 6.
    position_ = std::min<size_t>(position, text_.size());
  }
  uint32_t Mark() override {
    Fail();
    return static_cast<uint32_t>(position_);
  }

 private:
  void Fail() {
    if (failure_ == kPOSException) throw POSException("stream failure");
    if (failure_ == kBadAlloc) throw std::bad_alloc();
  }

  int* destroyed_;
  Failure failure_;
  std::string text_;
  size_t position_ = 0;
};

TEST_F(StreamsTest, LibraryStreamServesHandles) {
  int destroyed = 0;
  {
    // The handle's scope ends before the count is checked, since releasing the stream is what
    // destroys the TextStream.
    CQEVPositionableStream stream(
        NewClientStreamFor(new TextStream(&destroyed, TextStream::kNone)));
    stream.Write("abcdef", 6);
    stream.Seek(2);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "cde");
    EXPECT_EQ(stream.Mark(), 5u);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST_F(StreamsTest, CallbacksKeepTheirOutValuesOnFailure) {
  int destroyed = 0;
  // Holds the stream for the whole test; the raw pointer taken from it below is valid only as long
  // as this is.
  CQEVContainerRef ref(QEVStreamAsContainer(NewClientStreamFor(
      new TextStream(&destroyed, TextStream::kPOSException))));
  QEVStream stream = QEVContainerAsStream(ref.Get());

  // Starts at a value other than zero, so that the zero expected afterwards proves the failing
  // callback stored it.
  uint32_t count = 77;
  char buffer[4];
  CQEVError readError(
      Method<QEVStreamReadProc>(stream, "Read", "QEVSimpleStreamReadProc")(
          stream, &count, buffer, sizeof buffer),
      CQEVError::AdoptTag());
  EXPECT_STREQ(readError.what(), "stream failure");
  EXPECT_EQ(count, 0u);

  uint32_t mark = 77;
  CQEVError markError(
      Method<QEVStreamMarkProc>(stream, "Mark",
                                "QEVPositionableStreamMarkProc")(stream, &mark),
      CQEVError::AdoptTag());
  EXPECT_TRUE(markError.HasError());
  EXPECT_EQ(mark, 0u);

  // Serves only as a recognisable non-null address and is never used as a stream. Unlike the
  // counts, which are zeroed, a stream out value must stay as it was on failure.
  QEVStream untouched = reinterpret_cast<QEVStream>(&count);
  QEVStream copy = untouched;
  CQEVError positionableError(
      Method<QEVStreamCreateIndependentlyPositionableStreamProc>(
          stream, "CreateIndependentlyPositionableStream",
          "QEVPositionableStreamCreateIndependentlyPositionableStreamProc")(
          stream, &copy),
      CQEVError::AdoptTag());
  EXPECT_TRUE(positionableError.HasError());
  EXPECT_EQ(copy, untouched);
  // TextStream overrides no method of this name, yet the call has to fail the same way and leave
  // the out value alone.
  CQEVError rewindableError(
      Method<QEVStreamCreateIndependentlyRewindableStreamProc>(
          stream, "CreateIndependentlyRewindableStream",
          "QEVRewindableStreamCreateIndependentlyRewindableStreamProc")(stream,
                                                                        &copy),
      CQEVError::AdoptTag());
  EXPECT_TRUE(rewindableError.HasError());
  EXPECT_EQ(copy, untouched);
}

TEST_F(StreamsTest, OutOfMemoryInACallbackIsCoreErrorOne) {
  int destroyed = 0;
  CQEVContainerRef ref(QEVStreamAsContainer(
      NewClientStreamFor(new TextStream(&destroyed, TextStream::kBadAlloc))));
  QEVStream stream = QEVContainerAsStream(ref.Get());
  CQEVError error(
      Method<QEVStreamWriteProc>(stream, "Write", "QEVSimpleStreamWriteProc")(
          stream, "x", 1),
      CQEVError::AdoptTag());
  EXPECT_TRUE(error.IsError("ZOR", 1));
  // Through a handle the same failure is bad_alloc again.
  CQEVPositionableStream handle(stream);
  EXPECT_THROW(handle.Write("x", 1), std::bad_alloc);
}

TEST_F(StreamsTest, RefusedStreamObjectIsDestroyedOnce) {
  int destroyed = 0;
  broker().FailNth(qevhost::Facility::kStreamFactory, 1);
  EXPECT_THROW(
      NewClientStreamFor(new TextStream(&destroyed, TextStream::kNone)),
      std::bad_alloc);
  EXPECT_EQ(destroyed, 1);
  // Without this the second case could fail from the injected fault instead of the withheld row.
  broker().ClearFaults();

  // A missing row surfaces as CQEVError, where the failed factory call above gave bad_alloc. The
  // counter runs on from 1, so 2 means one more deletion.
  broker().WithholdRow(QEV_STREAM_FACTORY_INTERFACE, "NewClientSimpleStream");
  broker().Unregister("SomeOtherInterface");
  EXPECT_THROW(
      NewClientStreamFor(new TextStream(&destroyed, TextStream::kNone)),
      CQEVError);
  EXPECT_EQ(destroyed, 2);
}

TEST_F(StreamsTest, WithoutAStreamFactoryTheObjectIsDeleted) {
  QEVUtilsTerminate();
  broker().Unregister("SomeOtherInterface");
  int destroyed = 0;
  // No exception here: the caller gets null, and the object it passed in is already gone.
  EXPECT_EQ(NewClientStreamFor(new TextStream(&destroyed, TextStream::kNone)),
            nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(StreamsTest, StreamOfNoObjectIsDestroyedQuietly) {
  QEVStream stream = NewClientStreamFor(nullptr);
  ASSERT_NE(stream, nullptr);
  // Releasing this reference at the end of the scope destroys the stream that has no object behind
  // it, which is the step under test.
  CQEVContainerRef ref(QEVStreamAsContainer(stream));
}

}  // namespace
