// Bases of the module's objects that live in broker containers: their memory
// comes from the host memory interface.
#ifndef QEV_RUNTIME_CLIENT_BASE_H_
#define QEV_RUNTIME_CLIENT_BASE_H_

#include <cstddef>

namespace QEV_T_MT {

// No data and no virtual operations. new allocates with the host's Alloc
// (std::bad_alloc when it answers null); delete frees with its Free.
class CQEVClientBase {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* block) noexcept;
};

// The base of the cached method-table nodes.
class CQEVClientBasePMT : public CQEVClientBase {};

// Adds a virtual destructor, so that deleting through a base pointer frees
// the whole object. The base of the module's own streams.
class CQEVVirtualClientBase : public CQEVClientBase {
 public:
  virtual ~CQEVVirtualClientBase() = default;
};

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_CLIENT_BASE_H_
