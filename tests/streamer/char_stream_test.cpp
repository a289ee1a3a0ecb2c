// The char streams seen from the stream's side: a client stream records the
// calls that the writer and the reader make, and fails on request.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qev/container.h"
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
  int fail_write = 0;              // 1-based; 0 never
  std::function<void()> on_write;  // runs before every write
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
    if (self->on_write) self->on_write();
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

// The escape rule of string content as the format defines it, spelled out
// independently of the writer's tables.
std::string EscapedStringContent(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      escaped += {'\\', c};
    } else if (c == '\t' || c == '\n' || c == '\r') {
      escaped += {'\\', c == '\t' ? 't' : c == '\n' ? 'n' : 'r'};
    } else if (byte < 0x20 || byte > 0x7E) {
      char octal[5];
      std::snprintf(octal, sizeof(octal), "\\%03o", byte);
      escaped += octal;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The sizes of the writes of a body of `size` bytes after the header.
std::vector<uint32_t> BodyWrites(size_t size) {
  std::vector<uint32_t> writes = {27, 1};
  for (; size > 512; size -= 512) writes.push_back(512);
  writes.push_back(static_cast<uint32_t>(size));
  return writes;
}

// The sizes of the reads of a header and a body of `size` bytes followed by
// more bytes: one byte at a time for the header, then 512-byte blocks up to
// the one that holds the body's last byte.
std::vector<uint32_t> BodyReads(size_t size) {
  std::vector<uint32_t> reads(28, 1);
  reads.insert(reads.end(), (size + 511) / 512, 512);
  return reads;
}

// Strings whose bodies end, or have an escape, on either side of the ends
// of the 512-byte blocks: every body byte is written and read through the
// same blocks as one at a time.
TEST_F(CharStreamTest, StringsAndEscapesAcrossBlockBoundaries) {
  std::vector<std::string> texts;
  // Bodies of 510 to 514 bytes and of 1023 to 1025 bytes, plain.
  for (size_t size : {510, 511, 512, 513, 514, 1023, 1024, 1025}) {
    texts.push_back(std::string(size - 2, 'x'));
  }
  // A two-byte, and a four-byte, escape starting at every offset from 508
  // to 513, followed by more text or by the closing quote; and UTF-8
  // characters of two to four bytes, whose escapes follow one another.
  for (const char* special : {"\t", "\"", "\\", "\x01", "\xe9", "\xc3\xa9",
                              "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\\\"\n"}) {
    for (size_t offset = 508; offset <= 513; ++offset) {
      std::string before(offset - 1, 'a');  // after the opening quote
      texts.push_back(before + special + std::string(600, 'b'));
      texts.push_back(before + special);
    }
  }
  // Whitespace and quotes in runs that straddle a boundary.
  texts.push_back(std::string(505, 'c') + std::string(20, '\n') + "\"\"\\");
  for (const std::string& text : texts) {
    const std::string body = "\"" + EscapedStringContent(text) + "\"";
    RecordingStream recording;
    ASSERT_TRUE(Serialize(StreamOver(&recording), Str(text.c_str())));
    EXPECT_EQ(recording.data, kHeader + body) << text.size();
    EXPECT_EQ(recording.writes, BodyWrites(body.size())) << body.size();

    RecordingStream input;
    input.data = kHeader + body + std::string(600, ' ') + "next";
    CPOSObject object = Deserialize(StreamOver(&input));
    ASSERT_FALSE(object.IsEmpty()) << TakeLastReport();
    EXPECT_EQ(CPOSString(object).Get(), text) << body.size();
    EXPECT_EQ(input.reads, BodyReads(body.size())) << body.size();
    EXPECT_EQ(input.position, sizeof(kHeader) - 1 + body.size());

    // The same text stored unescaped where the format allows it: UTF-8 and
    // whitespace as they are (whitespace reads as a space).
    if (text.find_first_of("\"\\") != std::string::npos) continue;
    std::string read = text;
    for (char& c : read) {
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    RecordingStream raw;
    raw.data = kHeader + ("\"" + text + "\"") + "next";
    object = Deserialize(StreamOver(&raw));
    ASSERT_FALSE(object.IsEmpty()) << TakeLastReport();
    EXPECT_EQ(CPOSString(object).Get(), read) << text.size();
    EXPECT_EQ(raw.reads, BodyReads(text.size() + 2)) << text.size();
    EXPECT_EQ(raw.position, raw.data.size() - 4);
  }
}

// A full buffer goes to the stream only when the next byte comes: when
// writing fails right after filling it, the failure reported is the
// writer's, and the stream's failure on the last write is ignored.
TEST_F(CharStreamTest, AFullBufferIsWrittenWhenTheNextByteComes) {
  auto new_full_container = broker().Find<QEVNewFullContainerProc>(
      QEV_CONTAINER_INTERFACE, "NewFullContainer", "QEVNewFullContainerV5Proc");
  qevhost::Atom impl_name("ForeignImpl");
  qevhost::Atom interface_name("POSObjectInterface");
  static int instance;
  QEVContainer foreign = nullptr;
  ASSERT_EQ(new_full_container(&foreign, &instance, impl_name.get(), nullptr,
                               interface_name.get(), 0, 0, 0),
            nullptr);
  const CPOSObject unwritable(foreign);
  // "[\n\t" and a string of 505 bytes and "\n\t" fill one block exactly.
  for (size_t pad : {504, 505, 506}) {
    const std::string text(pad, 's');
    CPOSObject array = Arr({Str(text.c_str()), unwritable});
    RecordingStream recording;
    recording.fail_write = 3;
    EXPECT_FALSE(Serialize(StreamOver(&recording), array));
    EXPECT_EQ(TakeLastReport(),
              pad == 506 ? "disk full" : "Cannot determine writing params")
        << pad;
    EXPECT_EQ(recording.writes.size(), 3u) << pad;
  }
}

// The writer takes an array's count once: elements that a stream's client
// removes while the array is written fail the call where the element
// would be, and what was written before stays.
TEST_F(CharStreamTest, ElementsRemovedWhileWritingFailTheCall) {
  const auto remove = Published<POSArrayRemoveProc>(
      POS_ARRAY_INTERFACE, "Remove", "POSArrayRemoveProc");
  const std::string text(600, 'e');
  CPOSObject array = Arr({Str(text.c_str()), Str(text.c_str()), Num(1)});
  RecordingStream recording;
  recording.on_write = [&] {
    if (recording.writes.size() == 2) {  // the first block, in element 0
      for (int i = 0; i < 3; ++i) remove(array.Container(), 0);
    }
  };
  EXPECT_FALSE(Serialize(StreamOver(&recording), array));
  EXPECT_EQ(TakeLastReport(), "CPOSArray::GetAt subscript failed");
  EXPECT_EQ(recording.data, kHeader + ("[\n\t\"" + text + "\"\n\t"));
  EXPECT_EQ(CPOSArray(array).Count(), 0u);
}

// The same while a number element is written across the first block's end:
// its text is written whole, as it was when its element was reached.
TEST_F(CharStreamTest, ANumberRemovedWhileItIsWrittenIsWrittenWhole) {
  const auto remove = Published<POSArrayRemoveProc>(
      POS_ARRAY_INTERFACE, "Remove", "POSArrayRemoveProc");
  const std::string pad(490, 'p');  // the number's text crosses byte 512
  CPOSObject array = Arr({Str(pad.c_str()), Num(0.1), Num(2)});
  RecordingStream recording;
  recording.on_write = [&] {
    if (recording.writes.size() == 2) {
      for (int i = 0; i < 3; ++i) remove(array.Container(), 0);
    }
  };
  EXPECT_FALSE(Serialize(StreamOver(&recording), array));
  EXPECT_EQ(TakeLastReport(), "CPOSArray::GetAt subscript failed");
  EXPECT_EQ(recording.data,
            kHeader + ("[\n\t\"" + pad +
                       "\"\n\t#0.10000000000000000555111512312578 \n\t"));
}

// A dictionary's value is looked up by its key once the key is written: a
// value that a stream's client replaces while the key is written is
// written as it is then, and an entry it removes fails the call as
// CPOSDict::Get does.
TEST_F(CharStreamTest, DictValuesAreLookedUpOnceTheirKeyIsWritten) {
  const auto put =
      Published<POSDictPutProc>(POS_DICT_INTERFACE, "Put", "POSDictPutProc");
  const auto remove = Published<POSDictRemoveProc>(
      POS_DICT_INTERFACE, "Remove", "POSDictRemoveProc");
  const std::string key(600, 'k');
  const qevhost::Atom key_atom(key);  // the key's text outlives its entry
  const std::string written = kHeader + ("<\n\t\"a\" #1 \n\t\"" + key + "\" ");
  for (const bool replace : {true, false}) {
    CPOSObject dict = Dict({{"a", Num(1)}, {key.c_str(), Num(2)}});
    RecordingStream recording;
    recording.on_write = [&] {
      if (recording.writes.size() != 2) return;  // the first block, in the key
      if (replace) {
        put(dict.Container(), key_atom.get(), Num(3).Container());
      } else {
        remove(dict.Container(), key_atom.get());
      }
    };
    const bool ok = Serialize(StreamOver(&recording), dict);
    if (replace) {
      EXPECT_TRUE(ok) << TakeLastReport();
      EXPECT_EQ(recording.data, written + "#3 \n>");
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(TakeLastReport(), "CPOSDict::Get failed");
      EXPECT_EQ(recording.data, written);
    }
  }
}

// Every byte value at every offset within the first words of a string's
// content, written and read back, and read raw (unescaped) where the format
// allows it: the char streams move runs of bytes a word at a time.
TEST_F(CharStreamTest, EveryByteAtEveryOffsetOfARun) {
  for (int byte = 1; byte < 256; ++byte) {
    for (size_t offset = 0; offset < 18; ++offset) {
      const std::string text = std::string(offset, 'a') +
                               static_cast<char>(byte) + std::string(20, 'z');
      const std::string body = "\"" + EscapedStringContent(text) + "\"";
      ASSERT_EQ(WriteBody(Str(text.c_str())), body) << byte << " " << offset;
      CPOSObject object = Read(kHeader + body);
      ASSERT_FALSE(object.IsEmpty()) << TakeLastReport();
      ASSERT_EQ(CPOSString(object).Get(), text) << byte << " " << offset;
      if (byte == '"' || byte == '\\') continue;
      // Unescaped, whitespace reads as a space and anything else as itself.
      std::string read = text;
      if (byte == '\t' || byte == '\n' || byte == '\r') read[offset] = ' ';
      object = Read(kHeader + ("\"" + text + "\""));
      ASSERT_FALSE(object.IsEmpty()) << TakeLastReport();
      ASSERT_EQ(CPOSString(object).Get(), read) << byte << " " << offset;
    }
  }
  // Layout bytes and closing characters in other contexts, where a word test
  // flags bytes that need nothing: a number ends at any whitespace.
  for (size_t offset = 1; offset < 18; ++offset) {
    for (char end : {' ', '\t', '\n', '\r'}) {
      const std::string digits(offset, '7');
      CPOSObject number = Read(kHeader + ("#" + digits + end + "tail"));
      ASSERT_FALSE(number.IsEmpty()) << TakeLastReport();
      EXPECT_EQ(CPOSNumber(number).Get(), std::stod(digits)) << offset;
    }
  }
}

// Numbers, Unicode units and binary-data digits whose texts straddle the end
// of a block, written and read back.
TEST_F(CharStreamTest, TokensAcrossBlockBoundaries) {
  for (size_t pad = 500; pad <= 515; ++pad) {
    const std::string padding(pad, 'p');
    std::vector<uint16_t> units(200);
    for (size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<uint16_t>(0x1234 + 0x0101 * i);
    }
    units.push_back(0);
    const std::string bytes(300, '\xa5');
    const CPOSObject objects[] = {
        Arr({Str(padding.c_str()), Num(0.1), Num(-1234.5678e-300)}),
        Arr({Str(padding.c_str()), CPOSUnicodeString(units.data())}),
        Arr({Str(padding.c_str()), Bin("t", bytes)}),
    };
    for (const CPOSObject& object : objects) {
      RecordingStream recording;
      ASSERT_TRUE(Serialize(StreamOver(&recording), object));
      const size_t body = recording.data.size() - (sizeof(kHeader) - 1);
      EXPECT_EQ(recording.writes, BodyWrites(body)) << pad;

      RecordingStream input;
      input.data = recording.data + "next";
      CPOSObject copy = Deserialize(StreamOver(&input));
      ASSERT_FALSE(copy.IsEmpty()) << TakeLastReport() << pad;
      EXPECT_TRUE(copy.IsEqual(object.Container())) << pad;
      EXPECT_EQ(input.reads, BodyReads(body)) << pad;
      EXPECT_EQ(input.position, recording.data.size()) << pad;
    }
  }
}

// Layout read across block boundaries: whitespace runs, digits of a byte
// split by a line break, and a number ended by a line feed.
TEST_F(CharStreamTest, LayoutAcrossBlockBoundaries) {
  for (size_t pad = 505; pad <= 514; ++pad) {
    const std::string body = "[" + std::string(pad, ' ') +
                             "{\"t\" #2  0\n1 \t0" + "2}" +
                             std::string(pad, '\n') + "#12\n" + "`0041`" +
                             std::string(pad - 500, '\t') + "]";
    RecordingStream input;
    input.data = kHeader + body;
    CPOSObject object = Deserialize(StreamOver(&input));
    ASSERT_FALSE(object.IsEmpty()) << TakeLastReport() << pad;
    EXPECT_TRUE(object.IsEqual(
        Arr({Bin("t", "\x01\x02"), Num(12), Uni({0x41})}).Container()))
        << pad;
    EXPECT_EQ(input.position, input.data.size()) << pad;
  }
}

}  // namespace
