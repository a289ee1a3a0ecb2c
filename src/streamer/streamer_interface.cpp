#include "streamer/streamer_interface.h"

#include <cstring>
#include <iterator>

#include "handles/cpos_object.h"
#include "qev/streamer.h"
#include "runtime/boundary.h"
#include "runtime/errors.h"
#include "runtime/library_container.h"
#include "runtime/name_atoms.h"
#include "runtime/proc_table.h"
#include "runtime/stream_handles.h"
#include "runtime/vtab.h"
#include "streamer/streamer_base.h"
#include "streamer/streamer_impl.h"

namespace NPOSStreamerImpl {
namespace {

// A version name of the header fills at most this buffer, terminator
// included; a longer name is no known version.
constexpr size_t kHeaderNameCapacity = 64;

// Checks that `streamer` is a streamer container.
void FindStreamer(QEVContainer streamer) {
  QEV_T_MT::FindImplementation(streamer,
                               QEV_T_MT::NameAtoms().pos_streamer_impl);
}

// One byte of the header, read unbuffered.
char ReadHeaderByte(QEV_T_MT::CQEVPositionableStream& stream) {
  char c;
  if (stream.Read(&c, 1) != 1) {
    throw QEV_T_MT::POSException("getNextChar unexpected EOF");
  }
  return c;
}

// Reads the version name of the header into `name` and consumes the space
// that ends it; answers the name's length. Leading spaces are skipped.
size_t ReadVersionName(QEV_T_MT::CQEVPositionableStream& stream,
                       char (&name)[kHeaderNameCapacity]) {
  char c;
  do {
    c = ReadHeaderByte(stream);
  } while (c == ' ');
  size_t length = 0;
  do {
    if (length == kHeaderNameCapacity - 1) {
      throw QEV_T_MT::POSException(
          "StreamerBase::LookupStreamer unrecognized version");
    }
    name[length++] = c;
    c = ReadHeaderByte(stream);
  } while (c != ' ');
  name[length] = '\0';
  return length;
}

QEVContainer QEV_CALL NewPOSStreamer() {
  return QEV_T_MT::ReportingBoundary<QEVContainer>(nullptr, [] {
    const QEV_T_MT::QEVNameAtoms& names = QEV_T_MT::NameAtoms();
    return QEV_T_MT::NewLibraryContainer(
        new QEVImpl, QEV_T_MT::DeleteInstance<QEVImpl>, names.pos_streamer_impl,
        names.pos_streamer_interface);
  });
}

int32_t QEV_CALL Serialize(QEVContainer streamer, QEVStream stream,
                           QEVContainer object, const char* version) {
  return QEV_T_MT::ReportingBoundary<int32_t>(0, [&] {
    CPOSObject root(object);
    QEV_T_MT::CQEVPositionableStream out(stream);
    FindStreamer(streamer);
    const char* name = version != nullptr ? version : DefaultVersionName();
    size_t length = std::strlen(name);
    StreamerPtr format = LookupStreamer(name, length);
    out.Write(name, static_cast<uint32_t>(length));
    out.Write(" ", 1);
    format->Serialize(out, root);
    return 1;
  });
}

QEVContainer QEV_CALL Deserialize(QEVContainer streamer, QEVStream stream) {
  return QEV_T_MT::ReportingBoundary<QEVContainer>(nullptr, [&] {
    QEV_T_MT::CQEVPositionableStream in(stream);
    FindStreamer(streamer);
    char name[kHeaderNameCapacity];
    size_t length = ReadVersionName(in, name);
    StreamerPtr format = LookupStreamer(name, length);
    CPOSObject result;
    format->Deserialize(&result, in);
    if (result.IsEmpty()) {
      throw QEV_T_MT::POSException(
          "POSObjectStreamerImpl::Deserialize failure");
    }
    format.reset();
    return result.HandOut();
  });
}

// Each row's procedure is checked against the procedure type of its row.
const QEV_T_MT::QEVProcEntry kStreamerProcs[] = {
    POS_STREAMER_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace

bool RegisterStreamerInterface() {
  return QEV_T_MT::QEVRegisterProcs(kStreamerProcs, std::size(kStreamerProcs),
                                    POS_STREAMER_INTERFACE);
}

}  // namespace NPOSStreamerImpl
