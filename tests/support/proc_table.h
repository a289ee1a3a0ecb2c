// A table of the procedures of one interface as a client finds them through
// the broker: one field per row of the interface's X(method, procType, Type)
// list, named after the method. A field is null when the broker has no such
// row; complete() says whether every row was found.
#ifndef QEV_TESTS_SUPPORT_PROC_TABLE_H_
#define QEV_TESTS_SUPPORT_PROC_TABLE_H_

#include "qevhost/broker.h"

#define QEV_TEST_PROC_FIELD(method, procType, Type) Type method = nullptr;
#define QEV_TEST_PROC_FIND(method, procType, Type) \
  method = broker.Find<Type>(kInterface, #method, procType);
#define QEV_TEST_PROC_FOUND(method, procType, Type) \
  found = found && method != nullptr;

// Declares struct Name, the table of interface IFACE with rows METHODS.
#define QEV_TEST_PROC_TABLE(Name, IFACE, METHODS)    \
  struct Name {                                      \
    static constexpr const char* kInterface = IFACE; \
    METHODS(QEV_TEST_PROC_FIELD)                     \
    Name() = default;                                \
    explicit Name(const qevhost::Broker& broker) {   \
      METHODS(QEV_TEST_PROC_FIND)                    \
    }                                                \
    bool complete() const {                          \
      bool found = true;                             \
      METHODS(QEV_TEST_PROC_FOUND)                   \
      return found;                                  \
    }                                                \
  }

#endif  // QEV_TESTS_SUPPORT_PROC_TABLE_H_
