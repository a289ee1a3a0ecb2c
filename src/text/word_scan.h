// Tests of eight bytes at a time for the char streams, which copy runs of
// bytes that need no attention a word at a time. Each test sets the high bit
// of the bytes it flags; flags above the lowest may be spurious, the lowest
// is exact, so FirstFlagged gives the first byte that passes the test. The
// words are read in memory order, which these tests require to be the
// little-endian order; elsewhere kWordScan is false and the streams go byte
// by byte.
#ifndef QEV_TEXT_WORD_SCAN_H_
#define QEV_TEXT_WORD_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qev_text {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordScan = true;
#else
constexpr bool kWordScan = false;
#endif

constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

inline uint64_t LoadWord(const void* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof(word));
  return word;
}

// Bytes below `limit`, which is at most 128.
inline uint64_t BytesBelow(uint64_t word, uint8_t limit) {
  return (word - kEveryByte * limit) & ~word & kHighBits;
}

// Bytes equal to `byte`.
inline uint64_t BytesEqual(uint64_t word, uint8_t byte) {
  return BytesBelow(word ^ (kEveryByte * byte), 1);
}

// Bytes from 0x7F up (exact in every byte).
inline uint64_t BytesFrom7F(uint64_t word) {
  return (((word & ~kHighBits) + kEveryByte) | word) & kHighBits;
}

// The index of the first flagged byte of a nonzero test result.
inline size_t FirstFlagged(uint64_t flags) {
  return static_cast<size_t>(__builtin_ctzll(flags)) / 8;
}

}  // namespace qev_text

#endif  // QEV_TEXT_WORD_SCAN_H_
