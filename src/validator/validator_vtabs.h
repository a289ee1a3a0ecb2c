// The validators' list of cached method tables (one procedure each; no part
// of the module fills it), and its terminator. The list itself is made at
// static construction in module/method_table_lists.cpp, last of all lists.
#ifndef QEV_VALIDATOR_VALIDATOR_VTABS_H_
#define QEV_VALIDATOR_VALIDATOR_VTABS_H_

#include "runtime/vtab_lists.h"

namespace QEV_T_MT {

QEVVTabList& ValidatorVTabs();

class CPOSValidatorTerminate : public CQEVVTabTerminate {
 public:
  using CQEVVTabTerminate::CQEVVTabTerminate;
};

}  // namespace QEV_T_MT

#endif  // QEV_VALIDATOR_VALIDATOR_VTABS_H_
