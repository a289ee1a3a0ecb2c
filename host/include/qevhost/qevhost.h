// The reference host's C++ API: the broker, module loading and handle
// helpers.
#ifndef QEVHOST_QEVHOST_H_
#define QEVHOST_QEVHOST_H_

#include "qevhost/broker.h"
#include "qevhost/handles.h"
#include "qevhost/host_procs.h"
#include "qevhost/module.h"

#endif  // QEVHOST_QEVHOST_H_
