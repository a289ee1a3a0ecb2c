// The records behind the host's handles. Each handle is the address of its
// record inside the arena of its kind (handle_arena.h); `check` tells whether
// the record is alive and of which kind.
#ifndef QEVHOST_SRC_RECORDS_H_
#define QEVHOST_SRC_RECORDS_H_

#include <atomic>
#include <cstdint>
#include <cstring>

#include "qev/container.h"

namespace qevhost {

enum CheckValue : uint32_t {
  kDead = 0,
  kLiveAtom = 0xA7013A7Au,
  kLiveError = 0xE4404E44u,
  kLiveBuffer = 0xB0FFE4B5u,
  // Containers: the kind in the upper 24 bits, ContainerFlags in the low 8.
  kLiveContainer = 0xC0417A00u,
  kLiveStream = 0x57BEA300u,  // a container whose instance is a HostStream
  kLiveBlock = 0x3E3B10C4u,
};

// The low bits of a container's check value.
enum ContainerFlags : uint32_t {
  // The broker's extras table has an entry for the container (further
  // instances, the source of a clone, or a destroy procedure of its own).
  kHasExtras = 1u,
  // The destroy procedure of the primary instance is the one its
  // implementation-name atom carries (AtomRecord::named_destroy).
  kNamedDestroy = 2u,
};
constexpr uint32_t kContainerFlagBits = 0xFFu;

// kLiveContainer, kLiveStream or something else (kDead).
inline uint32_t ContainerKind(uint32_t check) {
  return check & ~kContainerFlagBits;
}

// An interned text. `refs` counts every reference, the host's own included
// (and may carry kAtomQueued, below);
// `client_refs` (kept by a checked broker only) those held outside the host,
// which are the ones counted as live. The record dies when `refs` reaches 0.
// The text is allocated with the record's address in front of it, so that
// the atom of a text found in a container's primary-instance record is known
// without a field of its own (AtomOfText).
struct AtomRecord {
  std::atomic<uint32_t> check{kDead};
  std::atomic<int32_t> refs{0};
  std::atomic<int32_t> client_refs{0};
  uint32_t length = 0;
  uint64_t hash = 0;
  char* text = nullptr;
  AtomRecord* next_free = nullptr;
  // The destroy procedure of the first container made with this text as its
  // implementation name; later containers with the same one need not store
  // theirs. Set once per life of the atom.
  std::atomic<QEVReleaseProc> named_destroy{nullptr};
  // A fast broker keeps a text used as a container name alive until it goes
  // (one host reference), instead of counting a reference per container.
  std::atomic<bool> pinned{false};
  // Set once a thread's cache of a fast broker has held the atom in this
  // life: a release of an atom that no cache has held need not look there.
  std::atomic<bool> cached{false};
};

// The bit of AtomRecord::refs that a fast broker sets while the atom, its
// count at 0 at the time, waits in a thread's batch of atoms to remove
// (atom_table.h); the other bits are the count.
constexpr int32_t kAtomQueued = int32_t{1} << 30;

// The references counted in `refs` of an atom.
inline int32_t AtomRefCount(int32_t refs) { return refs & ~kAtomQueued; }

// The atom whose text `text` is; only for texts of live atoms.
inline AtomRecord* AtomOfText(const char* text) {
  AtomRecord* atom;
  std::memcpy(&atom, text - sizeof(AtomRecord*), sizeof atom);
  return atom;
}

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

// 32 bytes on 64-bit builds: the check value, the count and the
// primary-instance record, which modules read directly, at
// offsetof(ContainerRecord, primary). The names' atoms are those of the
// record's texts; the destroy procedure is the implementation name's
// (kNamedDestroy) or, rarely, in the extras table with whatever else a
// container has beyond its primary instance.
struct ContainerRecord {
  std::atomic<uint32_t> check{kDead};
  // Reference count; kDying once the last reference has gone.
  std::atomic<int32_t> refs{0};
  union {
    QEVPrimaryInstanceRecord primary;  // while alive
    ContainerRecord* next_free;        // while free
  };
  ContainerRecord() : primary{nullptr, nullptr, nullptr} {}

  AtomRecord* impl_atom() const {
    return primary.implName != nullptr ? AtomOfText(primary.implName)
                                       : nullptr;
  }
  // Its text is the signature.
  AtomRecord* iface_atom() const {
    return primary.signature != nullptr ? AtomOfText(primary.signature)
                                        : nullptr;
  }
};

constexpr int32_t kDying = INT32_MIN / 2;

// The record a fast broker takes a handle for, unchecked.
template <class T>
T* Trusted(const void* handle) {
  return static_cast<T*>(const_cast<void*>(handle));
}

static_assert(sizeof(void*) != 8 || sizeof(ContainerRecord) == 32,
              "a container record is 32 bytes");

}  // namespace qevhost

#endif  // QEVHOST_SRC_RECORDS_H_
