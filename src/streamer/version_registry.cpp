/*
 * Finds a streamer by building each listed version in turn and comparing the name it reports; an
 * unknown name throws.
 */
#include <cstring>

#include "runtime/errors.h"
#include "streamer/streamer_base.h"
#include "streamer/version10.h"

namespace NPOSStreamerImpl {
namespace {

using VersionFactory = StreamerPtr (*)();

StreamerPtr NewVersion10() { return StreamerPtr(new NTypeAImpl::Version10); }

// Searched in order; the first entry is the default version.
constexpr VersionFactory kVersions[] = {NewVersion10};

}  // namespace

StreamerPtr LookupStreamer(const char* name, size_t length) {
  for (VersionFactory factory : kVersions) {
    StreamerPtr version = factory();
    const char* version_name = version->GetVersionName();
    // The lengths must match first, so memcmp stays within both texts.
    if (std::strlen(version_name) == length &&
        std::memcmp(version_name, name, length) == 0) {
      return version;
    }
  }
  throw QEV_T_MT::POSException(
      "StreamerBase::LookupStreamer unrecognized version");
}

// The temporary streamer is gone on return; the pointer outlives it because Version10 answers a
// static array.
const char* DefaultVersionName() { return kVersions[0]()->GetVersionName(); }

}  // namespace NPOSStreamerImpl
