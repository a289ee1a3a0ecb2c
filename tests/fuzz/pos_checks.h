// Checks on property objects that several fuzz targets make: clone and
// compare, and the round trip through the streamer. Each aborts through
// qev_fuzz::Fail when the module answers what it must not.
#ifndef QEV_TESTS_FUZZ_POS_CHECKS_H_
#define QEV_TESTS_FUZZ_POS_CHECKS_H_

#include <string>

#include "fuzz/fuzz_host.h"
#include "qev/qev.h"
#include "qevhost/handles.h"
#include "support/proc_table.h"

namespace qev_fuzz {

QEV_TEST_PROC_TABLE(StreamerProcs, POS_STREAMER_INTERFACE,
                    POS_STREAMER_METHODS);

// The streamer procedures and one streamer that `host` keeps between inputs:
// made when the module starts, released before it terminates
// (FuzzHost::Keep). Fails when the module publishes no streamer.
struct KeptStreamer {
  explicit KeptStreamer(FuzzHost& host);

  StreamerProcs procs;
  qevhost::ContainerRef streamer;
};

// IsEqual as the object's container answers it; fails when the container
// has no such method.
bool IsEqual(QEVContainer a, QEVContainer b);

// Clones `object` and fails unless the clone and the object compare equal
// both ways, and the clone is a new container exactly when the object is an
// array or a dictionary.
void CheckClone(QEVContainer object);

// A memory stream holding `bytes`, positioned at the start.
qevhost::StreamRef StreamWith(const std::string& bytes);

// Serializes `object` with the default version and answers the bytes;
// fails when Serialize refuses.
std::string Write(const StreamerProcs& procs, QEVContainer streamer,
                  QEVContainer object);

// Writes `object`, reads the bytes back and fails unless what comes back
// compares equal and writes the same bytes again. Answers the bytes.
std::string CheckRoundTrip(const StreamerProcs& procs, QEVContainer streamer,
                           QEVContainer object);

}  // namespace qev_fuzz

#endif  // QEV_TESTS_FUZZ_POS_CHECKS_H_
