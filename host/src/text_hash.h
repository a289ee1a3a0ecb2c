// The hash of texts shared by the atom table and the registry, so that a
// registry key can be hashed from the hashes its atoms already carry.
#ifndef QEVHOST_SRC_TEXT_HASH_H_
#define QEVHOST_SRC_TEXT_HASH_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qevhost {

// Mixes 64 bits into a hash (the finaliser of a well-known 64-bit mixer).
inline uint64_t MixBits(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

// A 64-bit hash of the bytes, eight at a time. The last 1 to 7 bytes are
// read in whole words too (overlapping bytes already read, or in two halves
// for texts shorter than 8), never byte by byte.
inline uint64_t HashText(std::string_view text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  uint64_t hash = 0x9e3779b97f4a7c15ull ^ (size * 0x100000001b3ull);
  size_t n = size;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    hash = MixBits(hash ^ word) + 0x9e3779b97f4a7c15ull;
  }
  if (n > 0) {
    uint64_t word;
    if (size >= 8) {
      std::memcpy(&word, p + n - 8, 8);
    } else if (n >= 4) {
      uint32_t first, last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      word = uint64_t{first} << 32 | last;
    } else {
      word = uint64_t{p[0]} << 16 | uint64_t{p[n / 2]} << 8 | p[n - 1];
    }
    hash = MixBits(hash ^ word);
  }
  return MixBits(hash);
}

inline uint64_t CombineHashes(uint64_t iface, uint64_t method,
                              uint64_t procType) {
  uint64_t hash = iface;
  hash = (hash ^ (method + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2)));
  hash =
      (hash ^ (procType + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2)));
  return hash;
}

}  // namespace qevhost

#endif  // QEVHOST_SRC_TEXT_HASH_H_
