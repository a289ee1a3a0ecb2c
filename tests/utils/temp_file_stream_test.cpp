/*
 * Drives the temporary-file stream factory as a broker client would: a stream is made by
 * NewTempFileStream, used through a StreamRef and then dropped. The tests compare the streams'
 * answers and errors with what lies in the fixture's scratch directory, where the files appear.
 * Since a file lives as long as its stream, an empty directory after the last reference shows that
 * nothing was left behind. Injected faults, withheld broker rows and a changed temporary-directory
 * variable bring about the failures.
 */
#include <errno.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "qev/pos.h"
#include "qev/streamer.h"
#include "utils/utils_fixture.h"

namespace {

using qevhost::ErrorInfo;
using qevhost::StreamRef;
using qevhost::TakeError;

class TempFileStreamTest : public UtilsTest {
 protected:
  // A new temporary-file stream held by the test (empty on failure, with
  // the error in *error when given).
  StreamRef NewStream(const char* prefix, const char* extension,
                      const char* mode, ErrorInfo* error = nullptr) {
    // The raw stream goes into a StreamRef only on success, and the ref takes over the creator's
    // reference, so dropping the ref removes the file.
    QEVStream stream = nullptr;
    ErrorInfo answer = TakeError(
        tempFileProcs_.NewTempFileStream(&stream, prefix, extension, mode));
    if (error) *error = answer;
    return answer.is_error ? StreamRef() : StreamRef(stream);
  }
};

const char kNotImplemented[] =
    "TempFileStream::CreateIndependentlyPositionableStream not implemented";

TEST_F(TempFileStreamTest, EachStreamHasItsOwnFileUntilItsLastRelease) {
  QEVStream raw = nullptr;
  ASSERT_FALSE(
      TakeError(tempFileProcs_.NewTempFileStream(&raw, "tf", "dat", "w+b"))
          .is_error);
  // The count leaves out the creator's reference: a fresh stream shows 0, yet a single release
  // ends it, as the assignment to first below shows.
  EXPECT_EQ(qevhost::RefCount(QEVStreamAsContainer(raw)), 0);
  {
    StreamRef first(raw);
    StreamRef second = NewStream("tf", "dat", "w+b");
    ASSERT_TRUE(second);
    // tf0000.dat is still held by the first stream, so the second gets the next number.
    EXPECT_EQ(scratch_.Entries(),
              (std::vector<std::string>{"tf0000.dat", "tf0001.dat"}));
    first = StreamRef();
    EXPECT_EQ(scratch_.Entries(), std::vector<std::string>{"tf0001.dat"});
  }
  EXPECT_TRUE(scratch_.Entries().empty());
}

TEST_F(TempFileStreamTest, BytesWrittenComeBackAfterRewindAndSeek) {
  StreamRef stream = NewStream("rw", "bin", "w+b");
  ASSERT_TRUE(stream);
  // The length is 9 + 1 + 6 + 1 + 5 = 22; without it the string would end at the embedded zero
  // byte.
  const std::string bytes("line one\n\0binary\xff tail", 22);
  ASSERT_TRUE(stream.Write(bytes));
  EXPECT_EQ(stream.Mark(), bytes.size());
  ASSERT_TRUE(stream.Rewind());
  EXPECT_EQ(stream.Mark(), 0u);
  EXPECT_EQ(stream.ReadAll(), bytes);
  // Position 5 lies just after "line ", so the last 17 of the 22 bytes come back.
  ASSERT_TRUE(stream.Seek(5));
  EXPECT_EQ(stream.ReadAll(), bytes.substr(5));
  // Starts at a value that gives away a read that leaves the count alone: at the end of the data
  // it must succeed and still write 0.
  uint32_t count = 99;
  char byte;
  ASSERT_TRUE(stream.Read(&byte, 1, &count));
  EXPECT_EQ(count, 0u);  // the end of the data
}

TEST_F(TempFileStreamTest, TheFileStreamsFailuresComeBackToTheCaller) {
  StreamRef stream = NewStream("ro", "x", "r");
  ASSERT_TRUE(stream);
  EXPECT_FALSE(stream.Write("abc"));  // opened for reading only
  EXPECT_NE(stream.last_error().find("cannot write"), std::string::npos)
      << stream.last_error();
  EXPECT_EQ(stream.Mark(), 0u);
}

TEST_F(TempFileStreamTest, IndependentStreamsAreNotSupported) {
  StreamRef stream = NewStream("ind", "x", "w+");
  ASSERT_TRUE(stream);
  const QEVContainer container = QEVStreamAsContainer(stream.get());
  struct Request {
    const char* method;
    const char* procType;
  } const requests[] = {
      {"CreateIndependentlyRewindableStream",
       "QEVRewindableStreamCreateIndependentlyRewindableStreamProc"},
      {"CreateIndependentlyPositionableStream",
       "QEVPositionableStreamCreateIndependentlyPositionableStreamProc"},
  };
  // Both methods answer with the text that names the positionable one, without component or id,
  // and leave the out-value null.
  for (const Request& r : requests) {
    auto create =
        reinterpret_cast<QEVStreamCreateIndependentlyRewindableStreamProc>(
            qevhost::GetMethod(container, r.method, r.procType));
    ASSERT_NE(create, nullptr) << r.method;
    QEVStream copy = nullptr;
    ErrorInfo error = TakeError(create(stream.get(), &copy));
    EXPECT_EQ(error.message, kNotImplemented) << r.method;
    EXPECT_EQ(error.component, "");
    EXPECT_EQ(error.id, 0);
    EXPECT_EQ(copy, nullptr);
  }
}

TEST_F(TempFileStreamTest, FailuresLeaveNoFileBehind) {
  ErrorInfo error;
  // The host refuses the open mode after the name was reserved.
  EXPECT_FALSE(NewStream("bad", "x", "no such mode", &error));
  EXPECT_TRUE(error.is_error);
  EXPECT_TRUE(scratch_.Entries().empty());

  // The temporary directory is looked up again for the next stream, so the change takes effect at
  // once, and creating a file in a directory that does not exist gives ENOENT.
  qev_test::SetTempDirectoryVariable(scratch_.PathOf("missing"));
  EXPECT_FALSE(NewStream("tf", "x", "w+", &error));
  EXPECT_EQ(error.message, "QEVUtilsDirImpl::createNewFile: Invalid filename");
  EXPECT_EQ(error.id, ENOENT);
}

TEST_F(TempFileStreamTest, ReachesTheDirectoryInterfaceThroughTheBroker) {
  broker().WithholdRow(QEV_UTILS_DIR_INTERFACE, "GetTempDir");
  broker().Unregister("NoSuchInterface");  // moves the counter: refetch
  ErrorInfo error;
  EXPECT_FALSE(NewStream("wh", "x", "w+", &error));
  EXPECT_TRUE(error.is_error);
  EXPECT_EQ(error.component, "QEV");

  broker().ClearWithholding();
  // As above, the counter has to move so that the module looks the restored row up again.
  broker().Unregister("NoSuchInterface");
  EXPECT_TRUE(NewStream("wh", "x", "w+"));
  // The stream of the statement before was a temporary, and its file went with it at the end of
  // that statement.
  EXPECT_TRUE(scratch_.Entries().empty());
}

TEST_F(TempFileStreamTest, NullArgumentsAreRefused) {
  QEVStream stream = nullptr;
  const char* text = "t";
  struct Case {
    QEVStream* out;
    const char* prefix;
    const char* extension;
    const char* mode;
  } const cases[] = {
      {nullptr, text, text, "w+"},
      {&stream, nullptr, text, "w+"},
      {&stream, text, nullptr, "w+"},
      {&stream, text, text, nullptr},
  };
  // Each row has exactly one null, so every argument is tested alone; three rows pass &stream,
  // which must stay null.
  for (const Case& c : cases) {
    ErrorInfo error = TakeError(
        tempFileProcs_.NewTempFileStream(c.out, c.prefix, c.extension, c.mode));
    EXPECT_EQ(error.message,
              "TempFileStream::NewTempFileStream: Invalid argument");
  }
  EXPECT_EQ(stream, nullptr);
  EXPECT_TRUE(scratch_.Entries().empty());
}

TEST_F(TempFileStreamTest, HostFailuresComeBackAsTheErrorAndLeakNothing) {
  const auto use_a_stream = [&] {
    ErrorInfo error;
    StreamRef stream = NewStream("ft", "x", "w+b", &error);
    // Exactly one of the two must hold: a stream without an error, or an error without a stream.
    EXPECT_NE(static_cast<bool>(stream), error.is_error);
    if (error.is_error) {  // every fault injected means out of memory
      EXPECT_EQ(error.component, "ZOR");
      EXPECT_EQ(error.id, 1);
    }
    // The result is ignored because an injected fault may strike the write instead of the
    // creation.
    if (stream) stream.Write("abc");
  };
  // The module keeps the method tables of stream kinds it has met until
  // termination; meet them before counting.
  use_a_stream();
  for (qevhost::Facility facility :
       {qevhost::Facility::kStreamFactory, qevhost::Facility::kMemory,
        qevhost::Facility::kAtom, qevhost::Facility::kContainer}) {
    SCOPED_TRACE(static_cast<int>(facility));
    const int runs = RunWithEachFault(facility, use_a_stream);
    EXPECT_GT(runs, 1);
    EXPECT_TRUE(scratch_.Entries().empty());
  }
}

TEST_F(TempFileStreamTest, TheStreamerWritesAndReadsBackThroughIt) {
  auto create_from_text = Published<POSObjectCreateFromTextProc>(
      POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
  auto is_equal = Published<POSObjectIsEqualProc>(
      POS_OBJECT_INTERFACE, "IsEqual", "POSObjectIsEqualProc");
  auto new_streamer = Published<POSStreamerNewPOSStreamerProc>(
      POS_STREAMER_INTERFACE, "NewPOSStreamer",
      "POSStreamerNewPOSStreamerProc");
  auto serialize = Published<POSStreamerSerializeProc>(
      POS_STREAMER_INTERFACE, "Serialize", "POSStreamerSerializeProc");
  auto deserialize = Published<POSStreamerDeserializeProc>(
      POS_STREAMER_INTERFACE, "Deserialize", "POSStreamerDeserializeProc");
  ASSERT_TRUE(create_from_text && is_equal && new_streamer && serialize &&
              deserialize);

  qevhost::ContainerRef object(create_from_text(
      "<name (temp file) sizes [1 2.5 -3] nested <empty [] >>", nullptr));
  qevhost::ContainerRef streamer(new_streamer());
  StreamRef stream = NewStream("st", "typa", "w+b");
  ASSERT_TRUE(object && streamer && stream);

  ASSERT_EQ(serialize(streamer.get(), stream.get(), object.get(), nullptr), 1);
  EXPECT_GT(stream.Mark(), 0u);
  // Serializing leaves the position at the end of the data, so the streamer could not read the
  // object back without the rewind.
  ASSERT_TRUE(stream.Rewind());
  qevhost::ContainerRef read_back(deserialize(streamer.get(), stream.get()));
  ASSERT_TRUE(read_back);
  EXPECT_EQ(is_equal(object.get(), read_back.get()), 1);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
