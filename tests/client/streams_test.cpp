// Streams, the streamer with several objects in one stream, and the
// directory helpers.
#include <string>
#include <vector>

#include "client/client_test.h"
#include "support/scratch_directory.h"

namespace {

using namespace qev::client;

// The tests write Objects() and hand what they read back to ExpectSame, which builds the same list
// afresh, so the comparison is by value and not by identity.
class StreamsTest : public ClientTest {
 protected:
  // A dictionary, an array, and each scalar kind with a text form.
  static std::vector<Object> Objects() {
    return {Dict{{"name", "demo"}, {"list", Array{1, 2.5}}},
            Array{}, Number(-3), String("a b"), UnicodeString(u"\u00e9")};
  }
  static void ExpectSame(const std::vector<Object>& read) {
    const std::vector<Object> written = Objects();
    // Stops here when the sizes differ, since the loop uses the same index for both lists.
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i], written[i]) << i;
      // The vector's handle must be the only reference: the streamer may keep none to what it has
      // read.
      EXPECT_EQ(qevhost::RefCount(read[i].get()), 1) << i;
    }
  }
};

TEST_F(StreamsTest, SeveralObjectsReadBackOneByOne) {
  Streamer streamer;
  Stream stream = Stream::Memory();
  for (const Object& object : Objects()) streamer.Write(stream, object);
  // Writing leaves the position at the end, so reading without this would find nothing.
  stream.Rewind();
  ExpectSame(streamer.ReadAll(stream));
  // At the end of the stream ReadNext answers an empty optional, which is how a reader can stop
  // without catching an error.
  EXPECT_FALSE(streamer.ReadNext(stream).has_value());
}

// While the scratch directory exists, temporary files are made in it. The name is the prefix, a
// four-digit number and the extension. The inner block destroys the stream, and the file must go
// with it.
TEST_F(StreamsTest, ATempFileHoldsTheObjectsAndGoesWithItsStream) {
  qev_test::ScratchDirectory scratch;
  {
    Streamer streamer;
    Stream stream = Stream::TempFile("embed", "qev");
    for (const Object& object : Objects()) streamer.Write(stream, object);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"embed0000.qev"});
    stream.Rewind();
    ExpectSame(streamer.ReadAll(stream));
  }
  EXPECT_TRUE(scratch.Entries().empty());
}

// Writing 11 bytes puts the mark at 11. The copy starts at the original's position, 6, and then
// moves on its own: both read "world", although the original has reached the end by the time the
// copy is read.
TEST_F(StreamsTest, StreamsReadWriteSeekAndCopy) {
  Stream stream = Stream::Memory();
  stream.Write("hello world");
  EXPECT_EQ(stream.Mark(), 11u);
  stream.Seek(6);
  Stream copy = stream.Copy();
  EXPECT_EQ(stream.ReadAll(), "world");
  EXPECT_EQ(copy.ReadAll(), "world");
  stream.Rewind();
  char bytes[5];
  EXPECT_EQ(stream.Read(bytes, sizeof bytes), 5u);
  // The buffer has no room for a closing zero, hence the explicit length.
  EXPECT_EQ(std::string(bytes, 5), "hello");
  EXPECT_CLIENT_ERROR(Stream::TempFile().Copy(),
                      "QEVPositionableStream::"
                      "CreateIndependentlyPositionableStream",
                      "TempFileStream::CreateIndependentlyPositionableStream "
                      "not implemented");
}

TEST_F(StreamsTest, FilesWrittenAreReadBack) {
  qev_test::ScratchDirectory scratch;
  const std::string path = scratch.PathOf("objects.typea");
  Streamer streamer;
  {
    // The block ends the output stream before the file is opened again for reading.
    Stream out = Stream::File(path, "wb");
    for (const Object& object : Objects()) streamer.Write(out, object);
  }
  ExpectSame(streamer.ReadAll(Stream::File(path, "rb")));
}

TEST_F(StreamsTest, DirectoriesNameCreateRenameAndDeleteFiles) {
  qev_test::ScratchDirectory scratch;
  Directory dir(scratch.path());
  const std::string name = dir.CreateUniqueFile("tf", "dat");
  EXPECT_EQ(name, "tf0000.dat");
  // The first file already exists, so the number goes up to 0001.
  EXPECT_EQ(dir.CreateUniqueFile("tf", "dat"), "tf0001.dat");
  EXPECT_TRUE(dir.Exists(name));
  EXPECT_EQ(dir.PathOf(name), scratch.PathOf(name));
  // After this the old name is free and only the new one can be deleted; tf0001.dat is left as the
  // single entry.
  dir.Rename(name, "renamed.dat");
  EXPECT_FALSE(dir.Exists(name));
  dir.Delete("renamed.dat");
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"tf0001.dat"});
  EXPECT_EQ(Directory::Temp().PathOf("x"), scratch.PathOf("x"));
  EXPECT_FALSE(Directory::Current().PathOf("x").empty());
}

}  // namespace
