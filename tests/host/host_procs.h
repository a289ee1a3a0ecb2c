// Every procedure of the host's service interfaces, found through the broker
// as a module would find them, for the host's own tests.
#ifndef QEV_TESTS_HOST_HOST_PROCS_H_
#define QEV_TESTS_HOST_HOST_PROCS_H_

#include "qev/qev.h"
#include "qevhost/broker.h"
#include "qevhost/host_procs.h"

#define QEVHOST_TEST_FIELD(method, type, ctype) ctype method = nullptr;

struct HostProcs {
  struct {
    QEV_CONTAINER_METHODS(QEVHOST_TEST_FIELD)
  } container;
  struct {
    QEV_ERROR_METHODS(QEVHOST_TEST_FIELD)
  } error;
  struct {
    QEV_MEMORY_METHODS(QEVHOST_TEST_FIELD)
  } memory;
  struct {
    QEV_STRING_METHODS(QEVHOST_TEST_FIELD)
  } string;
  struct {
    QEV_SHARED_BUFF_METHODS(QEVHOST_TEST_FIELD)
  } buffer;
  struct {
    QEV_STREAM_FACTORY_METHODS(QEVHOST_TEST_FIELD)
  } factory;

  explicit HostProcs(const qevhost::Broker& broker) {
#define QEVHOST_TEST_FIND(part, iface, method, type) \
  part.method = broker.Find<decltype(part.method)>(iface, #method, type);
#define QEVHOST_TEST_CONTAINER(m, t, c) \
  QEVHOST_TEST_FIND(container, QEV_CONTAINER_INTERFACE, m, t)
#define QEVHOST_TEST_ERROR(m, t, c) \
  QEVHOST_TEST_FIND(error, QEV_ERROR_INTERFACE, m, t)
#define QEVHOST_TEST_MEMORY(m, t, c) \
  QEVHOST_TEST_FIND(memory, QEV_MEMORY_INTERFACE, m, t)
#define QEVHOST_TEST_STRING(m, t, c) \
  QEVHOST_TEST_FIND(string, QEV_STRING_INTERFACE, m, t)
#define QEVHOST_TEST_BUFFER(m, t, c) \
  QEVHOST_TEST_FIND(buffer, QEV_SHARED_BUFF_INTERFACE, m, t)
#define QEVHOST_TEST_FACTORY(m, t, c) \
  QEVHOST_TEST_FIND(factory, QEV_STREAM_FACTORY_INTERFACE, m, t)
    QEV_CONTAINER_METHODS(QEVHOST_TEST_CONTAINER)
    QEV_ERROR_METHODS(QEVHOST_TEST_ERROR)
    QEV_MEMORY_METHODS(QEVHOST_TEST_MEMORY)
    QEV_STRING_METHODS(QEVHOST_TEST_STRING)
    QEV_SHARED_BUFF_METHODS(QEVHOST_TEST_BUFFER)
    QEV_STREAM_FACTORY_METHODS(QEVHOST_TEST_FACTORY)
#undef QEVHOST_TEST_FIND
#undef QEVHOST_TEST_CONTAINER
#undef QEVHOST_TEST_ERROR
#undef QEVHOST_TEST_MEMORY
#undef QEVHOST_TEST_STRING
#undef QEVHOST_TEST_BUFFER
#undef QEVHOST_TEST_FACTORY
  }

  // A row typed QEVProc, cast to the host's own signature.
  template <class Proc>
  static Proc As(QEVProc proc) {
    return reinterpret_cast<Proc>(proc);
  }
};

#undef QEVHOST_TEST_FIELD

#endif  // QEV_TESTS_HOST_HOST_PROCS_H_
