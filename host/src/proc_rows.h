// The rows of the public X-macro lists as types, one per (method, procedure
// type) row, so that the host names a row without retyping its texts:
//   rows::container::AddRef::kMethod    "AddRef"
//   rows::container::AddRef::kProcType  "QEVAddRefContainerV2Proc"
//   rows::container::AddRef::Proc       QEVAddRefContainerProc
#ifndef QEVHOST_SRC_PROC_ROWS_H_
#define QEVHOST_SRC_PROC_ROWS_H_

#include "qev/bootstrap.h"
#include "qev/container.h"
#include "qev/error.h"
#include "qev/memory.h"
#include "qev/shared_buffer.h"
#include "qev/stream.h"
#include "qev/string_atom.h"

#define QEVHOST_ROW_TYPE_(method, procType, ctype)      \
  struct method {                                       \
    static constexpr const char kMethod[] = #method;    \
    static constexpr const char kProcType[] = procType; \
    using Proc = ctype;                                 \
  };

namespace qevhost {
namespace rows {

namespace bootstrap {
QEV_BOOTSTRAP_METHODS(QEVHOST_ROW_TYPE_)
}
namespace container {
QEV_CONTAINER_METHODS(QEVHOST_ROW_TYPE_)
}
namespace error {
QEV_ERROR_METHODS(QEVHOST_ROW_TYPE_)
}
namespace memory {
QEV_MEMORY_METHODS(QEVHOST_ROW_TYPE_)
}
namespace string {
QEV_STRING_METHODS(QEVHOST_ROW_TYPE_)
}
namespace shared_buff {
QEV_SHARED_BUFF_METHODS(QEVHOST_ROW_TYPE_)
}
namespace stream_factory {
QEV_STREAM_FACTORY_METHODS(QEVHOST_ROW_TYPE_)
}
// Every level of a stream, filed under each stream signature.
namespace stream {
QEV_SIMPLE_STREAM_METHODS(QEVHOST_ROW_TYPE_)
QEV_REWINDABLE_STREAM_METHODS(QEVHOST_ROW_TYPE_)
QEV_POSITIONABLE_STREAM_METHODS(QEVHOST_ROW_TYPE_)
}  // namespace stream

}  // namespace rows
}  // namespace qevhost

#undef QEVHOST_ROW_TYPE_

#endif  // QEVHOST_SRC_PROC_ROWS_H_
