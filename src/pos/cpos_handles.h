// Every property-object handle, for code that works on property objects.
#ifndef QEV_POS_CPOS_HANDLES_H_
#define QEV_POS_CPOS_HANDLES_H_

#include "pos/cpos_array.h"
#include "pos/cpos_bin_data.h"
#include "pos/cpos_dict.h"
#include "pos/cpos_dict_iterator.h"
#include "pos/cpos_number.h"
#include "pos/cpos_object.h"
#include "pos/cpos_raw_pointer.h"
#include "pos/cpos_string.h"
#include "pos/cpos_unicode_string.h"

#endif  // QEV_POS_CPOS_HANDLES_H_
