// Registration of the file utilities' two interfaces at initialisation.
#ifndef QEV_UTILS_REGISTRATION_H_
#define QEV_UTILS_REGISTRATION_H_

namespace NQEVUtilsImpl {

// Registers QEVUtilsDirInterface, then the single procedure of
// QEVUtilsTempFileStreamFactory; false at the first refusal.
bool RegisterUtilsInterfaces();

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_REGISTRATION_H_
