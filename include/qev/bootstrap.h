/* The broker's lookup procedure and the five bootstrap procedures that every
 * host files under interface "QEV", each with its own name as method and
 * procedure type. */
#ifndef QEV_BOOTSTRAP_H_
#define QEV_BOOTSTRAP_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

/* Answers the procedure filed under (interface, method, procType), or null. */
typedef QEVProc(QEV_CALL* QEVLookupProc)(const char* iface, const char* method,
                                         const char* procType);

/* Non-zero when the row was registered. */
typedef int32_t(QEV_CALL* QEVRegisterProcAddressProc)(const char* iface,
                                                      const char* method,
                                                      const char* procType,
                                                      QEVProc proc);
/* The failure text of the published procedure that is returning. */
typedef void(QEV_CALL* QEVReportErrorProc)(const char* message);
/* Removes every row of the interface; the answer carries no meaning. */
typedef int32_t(QEV_CALL* QEVUnregisterInterfaceProc)(const char* iface);
/* Never null. The counter changes at every unregistration and is never 0. */
typedef const volatile uint32_t*(QEV_CALL* QEVGetUnregisterCountAddrProc)(void);
/* Must exist; never called. */
typedef int32_t(QEV_CALL* QEVIsMultiThreadedProc)(void);

#define QEV_BOOTSTRAP_INTERFACE "QEV"

/* X(method, procType, C type), in the order a module looks them up. */
#define QEV_BOOTSTRAP_METHODS(X)                            \
  X(QEVRegisterProcAddress, "QEVRegisterProcAddress",       \
    QEVRegisterProcAddressProc)                             \
  X(QEVReportError, "QEVReportError", QEVReportErrorProc)   \
  X(QEVUnregisterInterface, "QEVUnregisterInterface",       \
    QEVUnregisterInterfaceProc)                             \
  X(QEVGetUnregisterCountAddr, "QEVGetUnregisterCountAddr", \
    QEVGetUnregisterCountAddrProc)                          \
  X(QEVIsMultiThreaded, "QEVIsMultiThreaded", QEVIsMultiThreadedProc)

QEV_EXTERN_C_END

#endif /* QEV_BOOTSTRAP_H_ */
