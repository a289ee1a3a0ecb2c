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

#endif /* QEV_QEV_H_ */
