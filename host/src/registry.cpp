/*
 * Keeps the rows in a multimap under one hash combined from the hashes of the three texts, and
 * compares the texts themselves only among rows of equal hash. Lookups and listings hold the lock
 * shared, while adding and removing hold it exclusively. Removing an interface also moves a
 * counter, which a process-wide variable carries on from one registry to the next.
 */
#include "registry.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "text_hash.h"

namespace qevhost {

// The key only views the texts, so they must outlive it; Add copies them into the row.
RowKey RowKey::Of(std::string_view iface, std::string_view method,
                  std::string_view procType) {
  return RowKey{iface,           method,           procType,
                HashText(iface), HashText(method), HashText(procType)};
}

namespace {

// The last counter value of any registry in the process. A broker made after
// another goes on from it: to a module that outlives a broker, everything the
// old broker held has been unregistered, and a counter that started afresh
// could match a table the module acquired from the old one.
std::atomic<uint32_t> g_last_unregister_count{0};

// Skips 0 on wrap-around: 0xFFFFFFFF is followed by 1.
uint32_t NextCount(uint32_t count) { return count + 1 != 0 ? count + 1 : 1; }

}  // namespace

Registry::Registry()
    : unregister_count_(NextCount(g_last_unregister_count.load())) {
  g_last_unregister_count.store(unregister_count_.load());
  rows_.reserve(512);
}

uint64_t Registry::Hash(const RowKey& key) {
  return CombineHashes(key.iface_hash, key.method_hash, key.proc_type_hash);
}

bool Registry::Matches(const Row& row, const RowKey& key) {
  return row.method == key.method && row.procType == key.procType &&
         row.iface == key.iface;
}

bool Registry::Add(const RowKey& key, QEVProc proc, bool by_client) {
  const uint64_t hash = Hash(key);
  std::unique_lock<RwSpinLock> lock(mutex_);
  auto range = rows_.equal_range(hash);
  // Different texts can share a hash, so the texts decide. Overwriting in place keeps at most one
  // row per key.
  for (auto it = range.first; it != range.second; ++it) {
    if (Matches(*it->second, key)) {
      it->second->proc = proc;
      it->second->by_client = by_client;
      return true;
    }
  }
  try {
    rows_.emplace(hash, std::unique_ptr<Row>(new Row{
                            std::string(key.iface), std::string(key.method),
                            std::string(key.procType), proc, by_client}));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

QEVProc Registry::Find(const RowKey& key) const {
  const uint64_t hash = Hash(key);
  std::shared_lock<RwSpinLock> lock(mutex_);
  auto range = rows_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    // The pointer is copied out under the lock, so a caller may still hold it after the row has
    // been removed.
    if (Matches(*it->second, key)) return it->second->proc;
  }
  return nullptr;
}

void Registry::RemoveInterface(std::string_view iface) {
  std::unique_lock<RwSpinLock> lock(mutex_);
  // The map is keyed by the combined hash, so an interface alone cannot find its rows and the
  // whole table is scanned.
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->second->iface == iface) {
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  // The counter moves even when no row matched.
  uint32_t next = NextCount(unregister_count_.load(std::memory_order_relaxed));
  unregister_count_.store(next, std::memory_order_release);
  g_last_unregister_count.store(next, std::memory_order_relaxed);
}

bool Registry::HasInterface(std::string_view iface) const {
  std::shared_lock<RwSpinLock> lock(mutex_);
  for (const auto& entry : rows_) {
    if (entry.second->iface == iface) return true;
  }
  return false;
}

std::vector<std::string> Registry::Interfaces(bool clients_only) const {
  std::vector<std::string> names;
  {
    std::shared_lock<RwSpinLock> lock(mutex_);
    for (const auto& entry : rows_) {
      if (!clients_only || entry.second->by_client) {
        names.push_back(entry.second->iface);
      }
    }
  }
  // std::unique drops only neighbouring repeats, so the names, one per row so far, are sorted
  // first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace qevhost
