// Deserialize of arbitrary bytes, once as they are and once behind a valid
// version header. Bad bytes answer null with a report; an object comes back
// with no reference, equals its clone, and writes bytes that read back to an
// equal object that writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/pos_checks.h"

namespace {

struct State {
  qev_fuzz::FuzzHost host;
  qev_fuzz::KeptStreamer kept{host};

  void ReadAndCheck(const std::string& bytes) {
    const qevhost::StreamRef stream = qev_fuzz::StreamWith(bytes);
    const QEVContainer object =
        kept.procs.Deserialize(kept.streamer.get(), stream.get());
    if (object == nullptr) {
      qev_fuzz::Check(!host.broker().reports().empty(),
                      "Deserialize failed without a report");
      return;
    }
    qev_fuzz::Check(qevhost::RefCount(object) == 0,
                    "a new object came with a reference");
    const qevhost::ContainerRef held(object);
    qev_fuzz::CheckClone(object);
    qev_fuzz::CheckRoundTrip(kept.procs, kept.streamer.get(), object);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qev_fuzz::TheState<State>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  State& state = qev_fuzz::TheState<State>();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string behind_header = POS_STREAMER_DEFAULT_VERSION " " + bytes;
  qev_fuzz::RunChecked(state.host, [&] { state.ReadAndCheck(bytes); });
  qev_fuzz::RunChecked(state.host,
                       [&] { state.ReadAndCheck(behind_header); });
  return 0;
}
