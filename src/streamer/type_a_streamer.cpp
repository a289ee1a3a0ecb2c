#include "streamer/type_a_streamer.h"

#include "pos/nesting_guard.h"
#include "pos/nesting_limit.h"
#include "runtime/errors.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {

DepthScope::DepthScope(TypeAStreamer& streamer, Kind kind)
    : streamer_(streamer) {
  constexpr int kLimit = NPOSObjectImpl::kMaxNestingDepth;
  if ((kind == kContainer && streamer.depth_ >= kLimit) ||
      (kind == kBinDataRead && streamer.depth_ > kLimit)) {
    throw QEV_T_MT::POSException(NPOSObjectImpl::kNestingTooDeep);
  }
  ++streamer_.depth_;
}

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl
