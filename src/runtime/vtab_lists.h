// The lists of cached stream method tables, and the terminators of every
// method-table list. The lists of the features live beside them in one
// translation unit (module/method_table_lists.cpp), constructed in this
// order: simple, rewindable and positionable stream tables, property-object
// tables (handles/object_vtabs.h), validator tables
// (validator/validator_vtabs.h); so the lazy-termination list runs them in
// the reverse order.
#ifndef QEV_RUNTIME_VTAB_LISTS_H_
#define QEV_RUNTIME_VTAB_LISTS_H_

#include "runtime/lazy_terminate.h"
#include "runtime/vtab.h"

namespace QEV_T_MT {

// Stream tables: Read, Write / CreateIndependentlyRewindableStream, Rewind /
// CreateIndependentlyPositionableStream, Mark, Seek.
QEVVTabList& SimpleStreamVTabs();
QEVVTabList& RewindableStreamVTabs();
QEVVTabList& PositionableStreamVTabs();

// Deletes every node of its list at termination.
class CQEVVTabTerminate : public LazyTerminate {
 public:
  explicit CQEVVTabTerminate(QEVVTabList& list) : list_(list) {}
  void OnTerminate() override;

 protected:
  QEVVTabList& list_;
};

// Stream terminators also forget their nodes (freeing nothing) at process
// detach.
class CQEVStreamVTabTerminate : public CQEVVTabTerminate {
 public:
  using CQEVVTabTerminate::CQEVVTabTerminate;
  void OnProcessDetach() override;
};

class CQEVSimpleStreamTerminate : public CQEVStreamVTabTerminate {
 public:
  using CQEVStreamVTabTerminate::CQEVStreamVTabTerminate;
};
class CQEVRewindableStreamTerminate : public CQEVStreamVTabTerminate {
 public:
  using CQEVStreamVTabTerminate::CQEVStreamVTabTerminate;
};
class CQEVPositionableStreamTerminate : public CQEVStreamVTabTerminate {
 public:
  using CQEVStreamVTabTerminate::CQEVStreamVTabTerminate;
};

}  // namespace QEV_T_MT

#endif  // QEV_RUNTIME_VTAB_LISTS_H_
