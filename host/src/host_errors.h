// Error objects that the host's own procedures answer. Each answers a new
// reference for the caller; when even that cannot be made, a reference to
// core error 1 (out of memory).
#ifndef QEVHOST_SRC_HOST_ERRORS_H_
#define QEVHOST_SRC_HOST_ERRORS_H_

#include <string>

#include "qev/types.h"
#include "state.h"

namespace qevhost {

// The component of every error the host makes about its own calls.
constexpr char kHostComponent[] = "QEVHost";

// Core error 0: any failure.
constexpr char kAnyFailureMessage[] = "failure";
constexpr char kAnyFailureComponent[] = "QEV";
// Core error 1: out of memory.
constexpr char kOutOfMemoryMessage[] = "out of memory";
constexpr char kOutOfMemoryComponent[] = "ZOR";

QEVError HostError(Broker::State* state, const std::string& message);
QEVError OutOfMemoryError(Broker::State* state);
// Counts the dead-handle use and answers an error naming the kind of handle.
QEVError DeadHandleError(Broker::State* state, const char* kind);

// Makes a core error for the state's whole life.
ErrorRecord* NewCoreError(Broker::State* state, const char* message,
                          const char* component, int32_t id);
// Destroys an error when the broker goes, whatever its count.
void DiscardError(Broker::State* state, ErrorRecord* error);

}  // namespace qevhost

#endif  // QEVHOST_SRC_HOST_ERRORS_H_
