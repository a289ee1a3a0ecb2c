// Every property-object handle, for code that works on property objects.
#ifndef QEV_HANDLES_CPOS_HANDLES_H_
#define QEV_HANDLES_CPOS_HANDLES_H_

#include "handles/cpos_array.h"
#include "handles/cpos_bin_data.h"
#include "handles/cpos_dict.h"
#include "handles/cpos_dict_iterator.h"
#include "handles/cpos_number.h"
#include "handles/cpos_object.h"
#include "handles/cpos_raw_pointer.h"
#include "handles/cpos_string.h"
#include "handles/cpos_unicode_string.h"

#endif  // QEV_HANDLES_CPOS_HANDLES_H_
