// The records behind the host's handles. Each handle is the address of its
// record inside the arena of its kind (handle_arena.h); `check` tells whether
// the record is alive and of which kind.
#ifndef QEVHOST_SRC_RECORDS_H_
#define QEVHOST_SRC_RECORDS_H_

#include <atomic>
#include <cstdint>

#include "qev/container.h"

namespace qevhost {

enum CheckValue : uint32_t {
  kDead = 0,
  kLiveAtom = 0xA7013A7Au,
  kLiveError = 0xE4404E44u,
  kLiveBuffer = 0xB0FFE4B5u,
  kLiveContainer = 0xC0417A14u,
  kLiveStream = 0x57BEA3C5u,  // a container whose instance is a HostStream
  kLiveBlock = 0x3E3B10C4u,
};

// An interned text. `refs` counts every reference, the host's own included;
// `client_refs` those held outside the host, which are the ones counted as
// live. The record dies when `refs` reaches 0.
struct AtomRecord {
  std::atomic<uint32_t> check{kDead};
  std::atomic<int32_t> refs{0};
  std::atomic<int32_t> client_refs{0};
  uint32_t length = 0;
  uint64_t hash = 0;
  char* text = nullptr;
  AtomRecord* next_in_bucket = nullptr;
  AtomRecord* next_free = nullptr;
};

struct ErrorRecord {
  std::atomic<uint32_t> check{kDead};
  std::atomic<int32_t> refs{0};
  int32_t id = 0;
  bool core = false;  // core errors live as long as the broker
  AtomRecord* message = nullptr;
  AtomRecord* component = nullptr;
  ErrorRecord* next_free = nullptr;
};

struct BufferRecord {
  std::atomic<uint32_t> check{kDead};
  std::atomic<int32_t> refs{0};
  uint32_t size = 0;
  unsigned char* bytes = nullptr;
  BufferRecord* next_free = nullptr;
};

struct ContainerExtras;

// At most 64 bytes on 64-bit builds. The primary-instance record is read by
// modules directly, at offsetof(ContainerRecord, primary).
struct ContainerRecord {
  std::atomic<uint32_t> check{kDead};
  // Reference count; kDying once the last reference has gone.
  std::atomic<int32_t> refs{0};
  QEVPrimaryInstanceRecord primary{nullptr, nullptr, nullptr};
  QEVReleaseProc destroy = nullptr;
  AtomRecord* impl_atom = nullptr;
  AtomRecord* iface_atom = nullptr;  // its text is the signature
  union {
    ContainerExtras* extras;  // while alive: further instances, or null
    ContainerRecord* next_free;
  };
  ContainerRecord() : extras(nullptr) {}
};

constexpr int32_t kDying = INT32_MIN / 2;

// The record a fast broker takes a handle for, unchecked.
template <class T>
T* Trusted(const void* handle) {
  return static_cast<T*>(const_cast<void*>(handle));
}

static_assert(sizeof(void*) != 8 || sizeof(ContainerRecord) <= 64,
              "a container must fit in 64 bytes");

}  // namespace qevhost

#endif  // QEVHOST_SRC_RECORDS_H_
