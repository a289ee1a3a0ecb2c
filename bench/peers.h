// The peers' counterparts of our operations on one shape's document:
// RapidJSON (DOM parse with full precision, Writer, SchemaValidator),
// nlohmann::json (parse, dump) and valijson (over nlohmann's DOM). Each
// checks its result as ours do.
#ifndef QEV_BENCH_PEERS_H_
#define QEV_BENCH_PEERS_H_

#include <memory>
#include <vector>

#include "document.h"
#include "measure.h"

namespace bench {

class PeerBench {
 public:
  explicit PeerBench(const ShapeInput& input);
  ~PeerBench();
  PeerBench(const PeerBench&) = delete;
  PeerBench& operator=(const PeerBench&) = delete;

  // The peers' rows; they refer to this object.
  std::vector<Entry> Operations();

 private:
  // The document parsed by both peers (once) and checked.
  bool Parsed();
  // The JSON Schema parsed, after checking that it rejects the broken
  // documents.
  bool ValijsonReady();
  bool RapidSchemaReady();

  struct State;
  const ShapeInput& input_;
  std::unique_ptr<State> state_;
};

}  // namespace bench

#endif  // QEV_BENCH_PEERS_H_
