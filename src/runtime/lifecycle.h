// The module's start-up and shut-down behind the exports QEVUtilsInitialize
// and QEVUtilsTerminate (qev/module.h).
#ifndef QEV_RUNTIME_LIFECYCLE_H_
#define QEV_RUNTIME_LIFECYCLE_H_

namespace QEV_T_MT {

// Registers the module's interfaces with the broker, subsystem after
// subsystem, stopping at the first refusal: false when one was refused. The
// order: property objects, streamer, validators, directory utilities and the
// temporary-file stream factory.
bool RegisterModuleInterfaces();

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_LIFECYCLE_H_
