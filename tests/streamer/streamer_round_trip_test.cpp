/*
 * Writes objects, reads them back and compares the two, by IsEqual and in some tests also by the
 * bytes of a second writing. RandomObjects supplies trees of objects drawn from one seeded
 * generator; fixed objects cover the byte values, threads that share a streamer, and the deepest
 * nesting allowed.
 */
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "streamer/streamer_fixture.h"

namespace {

// Random objects of every readable kind.
class RandomObjects {
 public:
  explicit RandomObjects(uint32_t seed) : random_(seed) {}

  CPOSObject Make(int depth) {
    // Arrays and dictionaries are drawn only at depths 0 to 3, which ends the recursion: what lies
    // at depth 4 is a number, a text, a Unicode string or binary data.
    int kinds = depth < 4 ? 6 : 4;
    switch (Below(kinds)) {
      case 0:
        return Num(Number());
      case 1:
        // The temporary text lives until the end of the full expression, so its pointer is valid
        // during the call.
        return Str(Text().c_str());
      case 2:
        return Units();
      case 3:
        return Bin(Text().c_str(), Bytes());
      case 4: {
        CPOSArray array;
        for (int n = Below(6); n > 0; --n) array.Append(Make(depth + 1));
        return array;
      }
      default: {
        CPOSDict dict;
        for (int n = Below(6); n > 0; --n) {
          dict.Put(Text().c_str(), Make(depth + 1));
        }
        return dict;
      }
    }
  }

 private:
  // Answers 0 to n - 1; n must be positive.
  int Below(int n) { return static_cast<int>(random_() % n); }

  // Any finite double, from a random bit pattern.
  double Number() {
    // One bit pattern in 2048 has all exponent bits set and is infinite or NaN, which the writer
    // refuses, so it is drawn again.
    for (;;) {
      uint64_t bits = (static_cast<uint64_t>(random_()) << 32) | random_();
      double value;
      std::memcpy(&value, &bits, sizeof(value));
      if (std::isfinite(value)) return value;
    }
  }

  // Bytes 1 to 255.
  std::string Text() {
    std::string text(Below(12), ' ');
    // Zero is left out because the text travels as a C string, which would end there.
    for (char& c : text) c = static_cast<char>(1 + Below(255));
    return text;
  }

  CPOSObject Units() {
    std::vector<uint16_t> units(Below(8));
    // Zero is reserved for the terminator; each other unit may occur, unpaired surrogates
    // included.
    for (uint16_t& unit : units) unit = static_cast<uint16_t>(1 + Below(65535));
    units.push_back(0);
    return CPOSUnicodeString(units.data());
  }

  std::string Bytes() {
    // The sizes lie around 40 and 80, where the written data starts a new line.
    static const size_t kSizes[] = {0, 1, 39, 40, 41, 80, 81, 200};
    std::string bytes(kSizes[Below(std::size(kSizes))], '\0');
    for (char& c : bytes) c = static_cast<char>(Below(256));
    return bytes;
  }

  std::mt19937 random_;
};

using StreamerRoundTripTest = StreamerTest;

TEST_F(StreamerRoundTripTest, EveryByteValueReadsBack) {
  std::string bytes;
  // The counter is an int because an unsigned char could never reach 256.
  for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
  // The same 255 bytes serve as key, value and type name; the data gets a zero byte in front,
  // which only it can hold since it carries a length.
  CPOSObject object = Dict({{bytes.c_str(), Str(bytes.c_str())},
                            {"b", Bin(bytes.c_str(), '\0' + bytes)}});
  CPOSObject back = Read(Write(object));
  ASSERT_FALSE(back.IsEmpty()) << TakeLastReport();
  EXPECT_TRUE(object.IsEqual(back.Container()));
}

TEST_F(StreamerRoundTripTest, OneStreamerServesThreadsWithStreamsOfTheirOwn) {
  const CPOSObject object =
      Dict({{"a", Arr({Num(0.25), Str("x")})}, {"b", Uni({0x4E2D})}});
  const std::string bytes = Write(object);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    // The threads share the streamer, the object and the expected bytes, while each Read and Write
    // makes its own stream. Failures are counted in an atomic and judged after the join.
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        CPOSObject back = Read(bytes);
        if (back.IsEmpty() || !object.IsEqual(back.Container()) ||
            Write(back) != bytes) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(StreamerRoundTripTest, RandomObjectsReadBackEqualAndWriteAlike) {
  RandomObjects objects(20261222);
  for (int i = 0; i < 3000; ++i) {
    CPOSObject object = objects.Make(0);
    bool ok = false;
    std::string bytes = Write(object, &ok);
    ASSERT_TRUE(ok) << i << ": " << TakeLastReport();
    CPOSObject back = Read(bytes);
    ASSERT_FALSE(back.IsEmpty()) << i << ": " << TakeLastReport() << "\n"
                                 << bytes;
    EXPECT_TRUE(object.IsEqual(back.Container())) << i << "\n" << bytes;
    EXPECT_EQ(Write(back), bytes) << i;
  }
  // Success must also be silent: no report may remain after all the rounds.
  EXPECT_TRUE(broker().reports().empty());
}

TEST_F(StreamerRoundTripTest, NestingUpToTheLimitReadsBack) {
  // This array is level 1 and the loop adds 999 more, 1000 in all. Odd values of depth add a
  // dictionary and even ones an array, so the outermost level, added at 999, is a dictionary.
  CPOSObject deepest = Arr({Num(1), Bin("t", "\x01")});
  for (int depth = 1; depth < 1000; ++depth) {
    deepest = depth % 2 == 0 ? Arr({deepest}) : Dict({{"k", deepest}});
  }
  bool ok = false;
  std::string bytes = Write(deepest, &ok);
  ASSERT_TRUE(ok) << TakeLastReport();
  CPOSObject back = Read(bytes);
  ASSERT_FALSE(back.IsEmpty()) << TakeLastReport();
  EXPECT_TRUE(deepest.IsEqual(back.Container()));
}

}  // namespace
