// QEVUtilsTempFileStreamFactory: NewTempFileStream, published with the
// error-returning boundary and registered as a single procedure.
#ifndef QEV_UTILS_TEMP_FILE_STREAM_FACTORY_H_
#define QEV_UTILS_TEMP_FILE_STREAM_FACTORY_H_

namespace NQEVUtilsImpl {

// False when the broker refuses the procedure.
bool RegisterTempFileStreamFactory();

}  // namespace NQEVUtilsImpl

#endif  // QEV_UTILS_TEMP_FILE_STREAM_FACTORY_H_
