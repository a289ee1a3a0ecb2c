/* The three exports of the utilities module. A host calls them one at a time
 * and never while a published procedure runs.
 *
 * QEVUtilsGetVersion answers 0x00010001. QEVUtilsInitialize answers 1 when
 * the module is ready and 0 otherwise; it reports nothing. A second call
 * without QEVUtilsTerminate in between answers 0. QEVUtilsTerminate never
 * fails visibly. */
#ifndef QEV_MODULE_H_
#define QEV_MODULE_H_

#include "qev/bootstrap.h"

QEV_EXTERN_C_BEGIN

#define QEV_UTILS_VERSION 0x00010001u

typedef uint32_t(QEV_CALL* QEVUtilsGetVersionProc)(void);
typedef int32_t(QEV_CALL* QEVUtilsInitializeProc)(QEVLookupProc lookup);
typedef void(QEV_CALL* QEVUtilsTerminateProc)(void);

#define QEV_UTILS_GET_VERSION_EXPORT "QEVUtilsGetVersion"
#define QEV_UTILS_INITIALIZE_EXPORT "QEVUtilsInitialize"
#define QEV_UTILS_TERMINATE_EXPORT "QEVUtilsTerminate"

#if defined(QEV_BUILDING_MODULE) && defined(_WIN32)
#define QEV_MODULE_EXPORT __declspec(dllexport)
#elif defined(QEV_BUILDING_MODULE)
#define QEV_MODULE_EXPORT __attribute__((visibility("default")))
#else
#define QEV_MODULE_EXPORT
#endif

QEV_MODULE_EXPORT uint32_t QEV_CALL QEVUtilsGetVersion(void);
QEV_MODULE_EXPORT int32_t QEV_CALL QEVUtilsInitialize(QEVLookupProc lookup);
QEV_MODULE_EXPORT void QEV_CALL QEVUtilsTerminate(void);

QEV_EXTERN_C_END

#endif /* QEV_MODULE_H_ */
