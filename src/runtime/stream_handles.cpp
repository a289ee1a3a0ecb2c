/*
 * Reads, writes and positions foreign streams through procedures found in the cached method
 * tables. Construction takes the container reference first and then fetches one table per level,
 * handing the list a fill procedure that knows the rows of that level. Each later call lays a
 * temporary typed view over the slots, calls by row position and passes the result to
 * ThrowIfError.
 */
#include "runtime/stream_handles.h"

#include <iterator>

#include "runtime/errors.h"
#include "runtime/vtab_lists.h"

namespace QEV_T_MT {
namespace {

QEV_DEFINE_PROC_VIEW(SimpleStreamProcs, QEV_SIMPLE_STREAM_METHODS)
QEV_DEFINE_PROC_VIEW(PositionableStreamProcs, QEV_POSITIONABLE_STREAM_METHODS)

constexpr QEVProcName kSimpleRows[] = {
    QEV_SIMPLE_STREAM_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kRewindableRows[] = {
    QEV_REWINDABLE_STREAM_METHODS(QEV_PROC_NAME_ROW)};
constexpr QEVProcName kPositionableRows[] = {
    QEV_POSITIONABLE_STREAM_METHODS(QEV_PROC_NAME_ROW)};

// The rows and SimpleStreamProcs expand the same macro list, so the slot filled from row i is the
// one the view calls at position i. Runs only when GetVTab finds no current table for the
// signature.
bool FillSimple(QEVContainer stream, QEVProcSlot* slots) {
  return FillVTabRows(stream, kSimpleRows, std::size(kSimpleRows), slots);
}

bool FillRewindable(QEVContainer stream, QEVProcSlot* slots) {
  return FillVTabRows(stream, kRewindableRows, std::size(kRewindableRows),
                      slots);
}

bool FillPositionable(QEVContainer stream, QEVProcSlot* slots) {
  return FillVTabRows(stream, kPositionableRows, std::size(kPositionableRows),
                      slots);
}

// The complete table of stream in list; "invalid container" otherwise.
QEVProcSlot* RequireVTab(QEVVTabList& list, QEVContainer stream,
                         QEVVTabFillProc fill) {
  // Null means that a method was missing. The views call their slots without a null test, so a
  // table found incomplete must not get past this point.
  QEVProcSlot* slots = GetVTab(list, stream, fill);
  if (slots == nullptr) ThrowInvalidContainer();
  return slots;
}

}  // namespace

// container_ is declared before the two tables, so it is ready when they are fetched and is
// destroyed again if either fetch raises.
CQEVRewindableStream::CQEVRewindableStream(QEVStream stream)
    : container_(QEVStreamAsContainer(stream)),
      simple_(RequireVTab(SimpleStreamVTabs(), container_.Get(), FillSimple)),
      rewindable_(RequireVTab(RewindableStreamVTabs(), container_.Get(),
                              FillRewindable)) {}

uint32_t CQEVRewindableStream::Read(void* buffer, uint32_t size) {
  // Starts at 0, so a Read that succeeds without setting the count reports no bytes.
  uint32_t count = 0;
  ThrowIfError(SimpleStreamProcs(simple_).Read(Stream(), &count, buffer, size));
  return count;
}

void CQEVRewindableStream::Write(const void* bytes, uint32_t count) {
  ThrowIfError(SimpleStreamProcs(simple_).Write(Stream(), bytes, count));
}

// The base is complete before the third table is fetched, which makes Stream() usable here; if the
// fetch raises, the base is destroyed and its reference goes with it.
CQEVPositionableStream::CQEVPositionableStream(QEVStream stream)
    : CQEVRewindableStream(stream),
      positionable_(RequireVTab(PositionableStreamVTabs(),
                                QEVStreamAsContainer(Stream()),
                                FillPositionable)) {}

uint32_t CQEVPositionableStream::Mark() {
  uint32_t position = 0;
  ThrowIfError(
      PositionableStreamProcs(positionable_).Mark(Stream(), &position));
  return position;
}

void CQEVPositionableStream::Seek(uint32_t position, int32_t second) {
  ThrowIfError(
      PositionableStreamProcs(positionable_).Seek(Stream(), position, second));
}

}  // namespace QEV_T_MT
