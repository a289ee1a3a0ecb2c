// The cached POSObjectInterface method tables (Clone, IsEqual) of the
// property-object handles, and their terminator. The list itself is made at
// static construction in module/method_table_lists.cpp, after the stream
// lists.
#ifndef QEV_HANDLES_OBJECT_VTABS_H_
#define QEV_HANDLES_OBJECT_VTABS_H_

#include "runtime/vtab_lists.h"

namespace QEV_T_MT {

QEVVTabList& PropertyObjectVTabs();

class CPOSObjectTerminate : public CQEVVTabTerminate {
 public:
  using CQEVVTabTerminate::CQEVVTabTerminate;
};

}  // namespace QEV_T_MT

#endif  // QEV_HANDLES_OBJECT_VTABS_H_
