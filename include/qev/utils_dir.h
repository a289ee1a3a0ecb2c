/* Directory utilities. Every procedure answers null on success, or an error
 * carrying one reference for the caller (its own failures have component
 * "QEVUtilsDir" and errno as the ID), in which case out-parameters are left
 * unset. Atoms answered through
 * out-parameters carry one reference for the caller; directory objects none.
 * Atoms passed in are borrowed. */
#ifndef QEV_UTILS_DIR_H_
#define QEV_UTILS_DIR_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

typedef QEVError(QEV_CALL* QEVUtilsDirGetTempDir)(QEVContainer* out);
typedef QEVError(QEV_CALL* QEVUtilsDirGetCurrent)(QEVContainer* out);
typedef QEVError(QEV_CALL* QEVUtilsDirNewQEVUtilsDir)(QEVContainer* out,
                                                      QEVAtom path);
typedef QEVError(QEV_CALL* QEVUtilsDirFileExists)(unsigned char* outFlag,
                                                  QEVContainer dir,
                                                  QEVAtom name);
typedef QEVError(QEV_CALL* QEVUtilsDirDelete)(QEVContainer dir, QEVAtom name);
typedef QEVError(QEV_CALL* QEVUtilsDirRename)(QEVContainer dir, QEVAtom oldName,
                                              QEVAtom newName);
typedef QEVError(QEV_CALL* QEVUtilsDirGetFilePathSpec)(QEVAtom* outPath,
                                                       QEVContainer dir,
                                                       QEVAtom name);
/* Creates a new empty file prefix####.extension and answers its name. */
typedef QEVError(QEV_CALL* QEVUtilsDirCreateUniqueFilename)(QEVAtom* outName,
                                                            QEVContainer dir,
                                                            QEVAtom prefix,
                                                            QEVAtom extension);

#define QEV_UTILS_DIR_INTERFACE "QEVUtilsDirInterface"
#define QEV_UTILS_DIR_METHODS(X)                                               \
  X(GetTempDir, "QEVUtilsDirGetTempDir", QEVUtilsDirGetTempDir)                \
  X(GetCurrent, "QEVUtilsDirGetCurrent", QEVUtilsDirGetCurrent)                \
  X(NewQEVUtilsDir, "QEVUtilsDirNewQEVUtilsDir", QEVUtilsDirNewQEVUtilsDir)    \
  X(FileExists, "QEVUtilsDirFileExists", QEVUtilsDirFileExists)                \
  X(Delete, "QEVUtilsDirDelete", QEVUtilsDirDelete)                            \
  X(Rename, "QEVUtilsDirRename", QEVUtilsDirRename)                            \
  X(GetFilePathSpec, "QEVUtilsDirGetFilePathSpec", QEVUtilsDirGetFilePathSpec) \
  X(CreateUniqueFilename, "QEVUtilsDirCreateUniqueFilename",                   \
    QEVUtilsDirCreateUniqueFilename)

QEV_EXTERN_C_END

#endif /* QEV_UTILS_DIR_H_ */
