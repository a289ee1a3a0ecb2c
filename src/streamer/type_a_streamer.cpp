/*
 * Tracks how deep a streamer is nested, to refuse input beyond the limit and to give each level
 * its own reusable text.
 */
#include "streamer/type_a_streamer.h"

#include "handles/nesting_guard.h"
#include "handles/nesting_limit.h"
#include "runtime/errors.h"

namespace NPOSStreamerImpl {
namespace NTypeAImpl {

DepthScope::DepthScope(TypeAStreamer& streamer, Kind kind)
    : streamer_(streamer) {
  constexpr int kLimit = NPOSObjectImpl::kMaxNestingDepth;
  // Were the limit 3, a container could open at depth 2 but not 3, binary data at 3 but not 4.
  if ((kind == kContainer && streamer.depth_ >= kLimit) ||
      (kind == kBinDataRead && streamer.depth_ > kLimit)) {
    throw QEV_T_MT::POSException(NPOSObjectImpl::kNestingTooDeep);
  }
  // Comes after the check because a throwing constructor runs no destructor to undo it.
  ++streamer_.depth_;
}

HeldText& TypeAStreamer::HeldTextOfDepth() {
  const size_t depth = static_cast<size_t>(depth_);
  // Growing moves only the pointers, so references held by outer levels stay valid.
  if (held_texts_.size() <= depth) held_texts_.resize(depth + 1);
  std::unique_ptr<HeldText>& held = held_texts_[depth];
  if (!held) held.reset(new HeldText);
  return *held;
}

}  // namespace NTypeAImpl
}  // namespace NPOSStreamerImpl
