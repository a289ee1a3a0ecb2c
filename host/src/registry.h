// The broker's table of (interface, method, procedure type) -> procedure.
// Readers share a lock; finding a row hashes the three texts (or takes the
// hashes that atoms carry) and allocates nothing.
#ifndef QEVHOST_SRC_REGISTRY_H_
#define QEVHOST_SRC_REGISTRY_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qev/types.h"
#include "spin_lock.h"

namespace qevhost {

// A key whose texts are borrowed, with the hash of each.
struct RowKey {
  std::string_view iface, method, procType;
  uint64_t iface_hash, method_hash, proc_type_hash;

  static RowKey Of(std::string_view iface, std::string_view method,
                   std::string_view procType);
};

class Registry {
 public:
  Registry();

  // Adds or replaces a row. `by_client` marks rows registered through the
  // bootstrap procedure. False when out of memory.
  bool Add(const RowKey& key, QEVProc proc, bool by_client);
  QEVProc Find(const RowKey& key) const;
  // Removes every row of the interface and moves the unregister counter.
  void RemoveInterface(std::string_view iface);

  bool HasInterface(std::string_view iface) const;
  std::vector<std::string> Interfaces(bool clients_only) const;

  // Starts after the last value of the registry before it (at 1 in the
  // process's first), changes at every RemoveInterface, never 0.
  const std::atomic<uint32_t>& unregister_count() const {
    return unregister_count_;
  }

 private:
  struct Row {
    std::string iface, method, procType;
    QEVProc proc;
    bool by_client;
  };
  static uint64_t Hash(const RowKey& key);
  static bool Matches(const Row& row, const RowKey& key);

  mutable RwSpinLock mutex_;
  std::unordered_multimap<uint64_t, std::unique_ptr<Row>> rows_;
  std::atomic<uint32_t> unregister_count_;
};

}  // namespace qevhost

#endif  // QEVHOST_SRC_REGISTRY_H_
