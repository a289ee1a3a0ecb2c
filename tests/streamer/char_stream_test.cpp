// The char streams seen from the stream's side: a client stream records the
// calls that the writer and the reader make, and fails on request.
#include <cstring>
#include <string>
#include <vector>

#include "qev/stream.h"
#include "streamer/streamer_fixture.h"

namespace {

// A positionable stream over a string that records the size of every read
// and write and can be told to fail its n-th write, read or seek.
struct RecordingStream {
  std::string data;
  uint32_t position = 0;
  std::vector<uint32_t> writes;
  std::vector<uint32_t> reads;
  int fail_write = 0;  // 1-based; 0 never
  int fail_read = 0;
  bool fail_seek = false;

  static QEVError Failure() { return qevhost::NewError("disk full", "T", 7); }

  static QEVError QEV_CALL Read(void* object, uint32_t* count, void* buffer,
                                uint32_t size) {
    auto* self = static_cast<RecordingStream*>(object);
    self->reads.push_back(size);
    if (static_cast<int>(self->reads.size()) == self->fail_read) {
      return Failure();
    }
    uint32_t left = static_cast<uint32_t>(self->data.size()) - self->position;
    *count = size < left ? size : left;
    std::memcpy(buffer, self->data.data() + self->position, *count);
    self->position += *count;
    return nullptr;
  }
  static QEVError QEV_CALL Write(void* object, const void* bytes,
                                 uint32_t count) {
    auto* self = static_cast<RecordingStream*>(object);
    self->writes.push_back(count);
    if (static_cast<int>(self->writes.size()) == self->fail_write) {
      return Failure();
    }
    self->data.replace(self->position, count, static_cast<const char*>(bytes),
                       count);
    self->position += count;
    return nullptr;
  }
  static QEVError QEV_CALL NoCopy(void*, QEVStream*) { return Failure(); }
  static QEVError QEV_CALL Rewind(void* object) {
    static_cast<RecordingStream*>(object)->position = 0;
    return nullptr;
  }
  static QEVError QEV_CALL Mark(void* object, uint32_t* position) {
    *position = static_cast<RecordingStream*>(object)->position;
    return nullptr;
  }
  static QEVError QEV_CALL Seek(void* object, uint32_t position, int32_t) {
    auto* self = static_cast<RecordingStream*>(object);
    if (self->fail_seek) return Failure();
    self->position = position;
    return nullptr;
  }
  static void QEV_CALL Destroy(void*) {}
};

class CharStreamTest : public StreamerTest {
 protected:
  // A host stream over `recording`, which outlives it.
  qevhost::StreamRef StreamOver(RecordingStream* recording) {
    auto factory = broker().Find<QEVNewClientPositionableStreamProc>(
        QEV_STREAM_FACTORY_INTERFACE, "NewClientPositionableStream",
        "QEVNewClientPositionableStreamProc");
    QEVStream stream = nullptr;
    EXPECT_EQ(factory(&stream, recording, RecordingStream::Read,
                      RecordingStream::Write, RecordingStream::NoCopy,
                      RecordingStream::Rewind, RecordingStream::NoCopy,
                      RecordingStream::Mark, RecordingStream::Seek,
                      RecordingStream::Destroy),
              nullptr);
    return qevhost::StreamRef(stream);
  }
};

const std::string kLong(1200, 'x');

TEST_F(CharStreamTest, WritesTheHeaderThenBlocksOf512Bytes) {
  RecordingStream recording;
  ASSERT_TRUE(Serialize(StreamOver(&recording), Str(kLong.c_str())));
  EXPECT_EQ(recording.writes,
            (std::vector<uint32_t>{27, 1, 512, 512, 1202 - 1024}));
  EXPECT_EQ(recording.data, kHeader + ("\"" + kLong + "\""));
}

TEST_F(CharStreamTest, AFailedWriteEndsTheCallAndKeepsEarlierBlocks) {
  RecordingStream recording;
  recording.fail_write = 4;
  EXPECT_FALSE(Serialize(StreamOver(&recording), Str(kLong.c_str())));
  EXPECT_EQ(TakeLastReport(), "disk full");
  EXPECT_EQ(recording.writes, (std::vector<uint32_t>{27, 1, 512, 512}))
      << "the failed block is not written again";
  EXPECT_EQ(recording.data, kHeader + ("\"" + kLong).substr(0, 512));
}

TEST_F(CharStreamTest, ReadsTheHeaderByteByByteAndTheBodyInBlocks) {
  RecordingStream recording;
  recording.data = kHeader + ("\"" + kLong + "\"") + "next";
  qevhost::StreamRef stream = StreamOver(&recording);
  CPOSObject object = Deserialize(stream);
  ASSERT_FALSE(object.IsEmpty()) << TakeLastReport();
  EXPECT_STREQ(CPOSString(object).Get(), kLong.c_str());
  std::vector<uint32_t> expected(28, 1);
  expected.insert(expected.end(), {512, 512, 512});
  EXPECT_EQ(recording.reads, expected);
  EXPECT_EQ(recording.position, recording.data.size() - 4);
}

TEST_F(CharStreamTest, StreamFailuresWhileReadingAreReported) {
  const std::string kString = "\"" + kLong + "\"";
  const struct {
    std::string body;
    int fail_read;
    bool fail_seek;
  } kCases[] = {{kString + "next", 1, false},
                {kString + "next", 29, false},
                {kString + "next", 30, false},
                {kString + "next", 0, true},
                // Nothing is left over to give back, and still the stream
                // is repositioned.
                {"#1 ", 0, true}};
  for (const auto& c : kCases) {
    RecordingStream recording;
    recording.data = kHeader + c.body;
    recording.fail_read = c.fail_read;
    recording.fail_seek = c.fail_seek;
    EXPECT_TRUE(Deserialize(StreamOver(&recording)).IsEmpty());
    EXPECT_EQ(TakeLastReport(), "disk full") << c.fail_read;
  }
}

}  // namespace
