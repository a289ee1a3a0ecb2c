// The hash of texts shared by the atom table and the registry, so that a
// registry key can be hashed from the hashes its atoms already carry.
#ifndef QEVHOST_SRC_TEXT_HASH_H_
#define QEVHOST_SRC_TEXT_HASH_H_

#include <cstdint>
#include <string_view>

namespace qevhost {

// 64-bit FNV-1a.
inline uint64_t HashText(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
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
