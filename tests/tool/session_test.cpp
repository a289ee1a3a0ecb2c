// The tool's session with the module (tools/qevtool/module_session.h) on the
// test's checked broker, the module loaded from its file: what the tool's
// reading of texts and TypeA streams costs the host and where it stops.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "module_session.h"
#include "qev/pos.h"
#include "qevhost/module.h"
#include "support/host_test.h"

namespace {

using qevhost::Facility;

class SessionTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(module_.Load(QEV_MODULE_FILE)) << module_.error();
    ASSERT_TRUE(module_.Initialize(broker()));
    session_ = std::make_unique<qevtool::Session>(broker());
  }
  void TearDown() override {
    session_.reset();
    module_.Terminate();
    HostTest::TearDown();
  }

  // The offset the module's own CreateFromText answers for `text`, or
  // nullopt when it makes an object.
  std::optional<size_t> ModuleErrorOffset(const std::string& text) {
    auto create = broker().Find<POSObjectCreateFromTextProc>(
        POS_OBJECT_STATICS, "CreateFromText", "POSObjectCreateFromTextProc");
    const char* position = nullptr;
    qevtool::Object object = qevtool::Hold(create(text.c_str(), &position));
    if (object) return std::nullopt;
    EXPECT_NE(position, nullptr) << text;
    return static_cast<size_t>(position - text.c_str());
  }

  // The host's containers and memory blocks made by ParseText(text).
  int64_t HostObjectsMadeBy(const std::string& text, bool* parsed) {
    const int64_t before =
        broker().calls(Facility::kContainer) + broker().calls(Facility::kMemory);
    size_t offset = 0;
    *parsed = session_->ParseText(text, &offset).has_value();
    return broker().calls(Facility::kContainer) +
           broker().calls(Facility::kMemory) - before;
  }

  qevhost::Module module_;
  std::unique_ptr<qevtool::Session> session_;
};

// A syntax error is found without building the values before it: the host
// sees a small fraction of what the successful parse of a text of the same
// size asks for, wherever the error stands.
TEST_F(SessionTest, SyntaxErrorCostsFarLessThanTheParse) {
  std::string numbers = "[";
  for (int i = 0; i < 20000; ++i) numbers += "1.5 ";
  std::string dicts = "<";
  for (int i = 0; i < 5000; ++i) dicts += "k" + std::to_string(i) + " [a 2] ";
  const struct {
    std::string good;
    std::string bad;  // the same length, its error in the last bytes
  } cases[] = {
      {numbers + "]", numbers + "}"},
      {dicts + ">", dicts + "]"},
      {numbers + "(x)]", numbers + "(x\\)"},  // unterminated string
  };
  for (const auto& t : cases) {
    ASSERT_EQ(t.good.size(), t.bad.size());
    bool parsed = false;
    const int64_t good = HostObjectsMadeBy(t.good, &parsed);
    ASSERT_TRUE(parsed);
    const int64_t bad = HostObjectsMadeBy(t.bad, &parsed);
    ASSERT_FALSE(parsed);
    EXPECT_LT(bad * 100, good) << t.bad.substr(t.bad.size() - 10);
  }
}

// Whatever the tool says of a broken text, the module says too: the same
// verdict at the same offset.
TEST_F(SessionTest, SyntaxErrorsStandWhereTheModuleStops) {
  const std::string long_word(101, 'w');
  const std::vector<std::string> texts = {
      "",        "  \t\n",   "< a >",    "< 1 2 >",          "[ 1 >",
      "< a ] >", "[1 2] x",   "(a\\)b",  "(abc\\",           "`0041",
      "`004`",   "`00zz`",    "[1e5]",    "< a 1 b (x y) >",  "]",
      "[ [ <",   "< (k) >",   "<a(b)>",   "[1-2]",            "\x80",
      long_word, std::string(100, 'w'),   std::string(101, '9'),
      "(" + long_word + ")",  std::string(1001, '['),
      std::string(1000, '[') + std::string(1000, ']'),
  };
  for (const std::string& text : texts) {
    size_t offset = 0;
    const bool parsed = session_->ParseText(text, &offset).has_value();
    const std::optional<size_t> module_offset = ModuleErrorOffset(text);
    EXPECT_EQ(parsed, !module_offset.has_value()) << text.substr(0, 12);
    if (!parsed && module_offset) {
      EXPECT_EQ(offset, *module_offset) << text.substr(0, 12);
    }
  }
}

// Positions count from each object's start: objects stand anywhere in a
// stream longer than positions reach, and only an object longer than that
// fails, saying so. The reach is small here; the case past 4 GiB follows.
TEST_F(SessionTest, TypeAObjectsAreReadWhereverTheyStand) {
  const std::string first = "POSStreamerTypeA_Version1.0 [ #1 #2 ]";
  const std::string second = "POSStreamerTypeA_Version1.0 \"x\"";
  const std::string bytes = first + std::string(100, ' ') + second + "\n";
  const auto reach = static_cast<uint32_t>(first.size());
  const std::vector<qevtool::Object> objects =
      session_->ReadTypeA(bytes, reach);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(session_->Count(objects[0].get()), 2u);
  EXPECT_EQ(session_->String(objects[1].get()), "x");
  try {
    session_->ReadTypeA(bytes, reach - 1);
    ADD_FAILURE() << "read an object longer than the reach";
  } catch (const qevtool::ModuleFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "an object that starts at byte 0 runs past " +
                  std::to_string(reach - 1) +
                  " bytes, the most a stream position reaches");
  }
}

// One object, 4 GiB of spaces, a second object: the second is read. The
// spaces are one 2 MiB block of memory mapped again and again.
TEST_F(SessionTest, TypeAObjectPast4GiBIsRead) {
  if (sizeof(size_t) < 8) GTEST_SKIP() << "no such view on a 32-bit build";
  constexpr size_t kPage = 4096;
  constexpr size_t kBlock = size_t{2} << 20;
  constexpr size_t kBlocks = (size_t{4} << 30) / kBlock;
  const size_t size = kPage + kBlocks * kBlock + kPage;
  // The file: the first page, the last page, then the block of spaces.
  const int fd = ::memfd_create("typea", 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 2 * kPage + kBlock), 0);
  auto* pages = static_cast<char*>(::mmap(nullptr, 2 * kPage + kBlock,
                                          PROT_READ | PROT_WRITE, MAP_SHARED,
                                          fd, 0));
  ASSERT_NE(pages, MAP_FAILED);
  std::memset(pages, ' ', 2 * kPage + kBlock);
  const std::string first = "POSStreamerTypeA_Version1.0 [ #1 ]";
  const std::string last = "POSStreamerTypeA_Version1.0 \"last\"";
  std::memcpy(pages, first.data(), first.size());
  std::memcpy(pages + 2 * kPage - last.size() - 1, last.data(), last.size());
  ::munmap(pages, 2 * kPage + kBlock);
  auto* view = static_cast<char*>(
      ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(view, MAP_FAILED);
  auto map = [&](size_t at, size_t length, off_t offset) {
    return ::mmap(view + at, length, PROT_READ, MAP_SHARED | MAP_FIXED, fd,
                  offset) != MAP_FAILED;
  };
  bool mapped = map(0, kPage, 0) && map(size - kPage, kPage, kPage);
  for (size_t i = 0; mapped && i < kBlocks; ++i) {
    mapped = map(kPage + i * kBlock, kBlock, 2 * kPage);
  }
  ::close(fd);
  if (mapped) {
    const std::vector<qevtool::Object> objects =
        session_->ReadTypeA(std::string_view(view, size));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(session_->String(objects[1].get()), "last");
  }
  ::munmap(view, size);
  ASSERT_TRUE(mapped);
}

}  // namespace
