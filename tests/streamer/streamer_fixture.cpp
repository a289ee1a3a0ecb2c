/*
 * Implements the fixture and the object builders that the streamer suites share. SetUp fetches the
 * published procedures from the broker and makes one streamer with them; Write and Read then go
 * through Serialize and Deserialize on a new memory stream for each call. The base class has to be
 * set up first and torn down last, because the procedures and the streamer come from the module it
 * runs.
 */
#include "streamer/streamer_fixture.h"

void StreamerTest::SetUp() {
  ModuleTest::SetUp();
  // A fatal assertion ends only the function it stands in, so a failed base setup must be noticed
  // here before the broker is used.
  if (HasFatalFailure()) return;
  procs_ = StreamerProcs(broker());
  ASSERT_TRUE(procs_.complete());
  streamer_ = qevhost::ContainerRef(procs_.NewPOSStreamer());
  ASSERT_TRUE(streamer_);
}

void StreamerTest::TearDown() {
  // The member itself is destroyed only after TearDown, so the streamer is released by hand while
  // the module is still up.
  streamer_ = qevhost::ContainerRef();
  ModuleTest::TearDown();
}

bool StreamerTest::Serialize(const qevhost::StreamRef& stream,
                             const CPOSObject& object, const char* version) {
  return procs_.Serialize(streamer(), stream.get(), object.Container(),
                          version) == 1;
}

std::string StreamerTest::Write(const CPOSObject& object, bool* ok,
                                const char* version) {
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  bool written = Serialize(stream, object, version);
  if (ok != nullptr) *ok = written;
  // Writing leaves the position at the end; without the rewind ReadAll would miss the output.
  stream.Seek(0);
  return stream.ReadAll();
}

std::string StreamerTest::WriteBody(const CPOSObject& object) {
  bool ok = false;
  std::string bytes = Write(object, &ok);
  EXPECT_TRUE(ok) << TakeLastReport();
  EXPECT_EQ(bytes.compare(0, sizeof(kHeader) - 1, kHeader), 0) << bytes;
  // The expectations above do not stop the function, and substr throws when its start lies past
  // the end, so short output becomes an empty body.
  return bytes.size() < sizeof(kHeader) - 1 ? std::string()
                                            : bytes.substr(sizeof(kHeader) - 1);
}

CPOSObject StreamerTest::Deserialize(const qevhost::StreamRef& stream) {
  QEVContainer result = procs_.Deserialize(streamer(), stream.get());
  return result == nullptr ? CPOSObject() : CPOSObject(result);
}

CPOSObject StreamerTest::Read(const std::string& bytes) {
  return Deserialize(MemoryStreamWith(bytes));
}

std::string StreamerTest::TakeLastReport() {
  std::vector<std::string> reports = TakeReports();
  return reports.empty() ? std::string() : reports.back();
}

qevhost::StreamRef MemoryStreamWith(const std::string& bytes) {
  qevhost::StreamRef stream = qevhost::StreamRef::Memory();
  stream.Write(bytes);
  stream.Seek(0);
  return stream;
}

CPOSObject Arr(std::initializer_list<CPOSObject> elements) {
  CPOSArray array;
  for (const CPOSObject& element : elements) array.Append(element);
  return array;
}

CPOSObject Dict(
    std::initializer_list<std::pair<const char*, CPOSObject>> entries) {
  CPOSDict dict;
  for (const auto& entry : entries) dict.Put(entry.first, entry.second);
  return dict;
}

CPOSObject Bin(const char* type_name, const std::string& bytes) {
  // The length is passed along, so zero bytes inside the data are kept.
  return CPOSBinData(type_name, bytes.data(),
                     static_cast<uint32_t>(bytes.size()));
}

CPOSObject Uni(std::initializer_list<uint16_t> units) {
  std::vector<uint16_t> text(units);
  // The handle takes no length, so the units need a closing zero; an empty list becomes that zero
  // alone.
  text.push_back(0);
  return CPOSUnicodeString(text.data());
}
