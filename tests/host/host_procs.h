// Every procedure of the host's service interfaces, found through the broker
// as a module would find them, for the host's own tests.
#ifndef QEV_TESTS_HOST_HOST_PROCS_H_
#define QEV_TESTS_HOST_HOST_PROCS_H_

#include "qev/qev.h"
#include "qevhost/broker.h"
#include "qevhost/host_procs.h"
#include "support/proc_table.h"

QEV_TEST_PROC_TABLE(ContainerProcs, QEV_CONTAINER_INTERFACE,
                    QEV_CONTAINER_METHODS);
QEV_TEST_PROC_TABLE(ErrorProcs, QEV_ERROR_INTERFACE, QEV_ERROR_METHODS);
QEV_TEST_PROC_TABLE(MemoryProcs, QEV_MEMORY_INTERFACE, QEV_MEMORY_METHODS);
QEV_TEST_PROC_TABLE(StringProcs, QEV_STRING_INTERFACE, QEV_STRING_METHODS);
QEV_TEST_PROC_TABLE(BufferProcs, QEV_SHARED_BUFF_INTERFACE,
                    QEV_SHARED_BUFF_METHODS);
QEV_TEST_PROC_TABLE(StreamFactoryProcs, QEV_STREAM_FACTORY_INTERFACE,
                    QEV_STREAM_FACTORY_METHODS);

struct HostProcs {
  ContainerProcs container;
  ErrorProcs error;
  MemoryProcs memory;
  StringProcs string;
  BufferProcs buffer;
  StreamFactoryProcs factory;

  explicit HostProcs(const qevhost::Broker& broker)
      : container(broker),
        error(broker),
        memory(broker),
        string(broker),
        buffer(broker),
        factory(broker) {}

  // A row typed QEVProc, cast to the host's own signature.
  template <class Proc>
  static Proc As(QEVProc proc) {
    return reinterpret_cast<Proc>(proc);
  }
};

#endif  // QEV_TESTS_HOST_HOST_PROCS_H_
