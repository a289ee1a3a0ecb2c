/* Everything a host or a client of the utilities module needs. */
#ifndef QEV_QEV_H_
#define QEV_QEV_H_

#include "qev/bootstrap.h"
#include "qev/container.h"
#include "qev/error.h"
#include "qev/memory.h"
#include "qev/module.h"
#include "qev/pos.h"
#include "qev/shared_buffer.h"
#include "qev/stream.h"
#include "qev/streamer.h"
#include "qev/string_atom.h"
#include "qev/temp_file_stream.h"
#include "qev/types.h"
#include "qev/utils_dir.h"
#include "qev/validator.h"

/* X(interface name): the fifteen interfaces the utilities module publishes,
 * in the order QEVUtilsTerminate removes them. */
#define QEV_UTILS_MODULE_INTERFACES(X)  \
  X(QEV_UTILS_DIR_INTERFACE)            \
  X(QEV_UTILS_TEMP_FILE_STREAM_FACTORY) \
  X(POS_STRUCT_VALIDATOR_INTERFACE)     \
  X(POS_VALIDATOR_INTERFACE)            \
  X(POS_STREAMER_INTERFACE)             \
  X(POS_OBJECT_INTERFACE)               \
  X(POS_OBJECT_STATICS)                 \
  X(POS_NUMBER_INTERFACE)               \
  X(POS_STRING_INTERFACE)               \
  X(POS_UNICODE_STRING_INTERFACE)       \
  X(POS_BIN_DATA_INTERFACE)             \
  X(POS_RAW_POINTER_INTERFACE)          \
  X(POS_ARRAY_INTERFACE)                \
  X(POS_DICT_INTERFACE)                 \
  X(POS_DICT_ITERATOR_INTERFACE)

#endif /* QEV_QEV_H_ */
