#include "peers.h"

namespace bench {

struct PeerBench::State {};

PeerBench::PeerBench(const ShapeInput& input)
    : input_(input), state_(new State) {}

PeerBench::~PeerBench() = default;

std::vector<Entry> PeerBench::Operations() { return {}; }

}  // namespace bench
