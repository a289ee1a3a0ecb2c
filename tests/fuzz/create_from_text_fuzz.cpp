// CreateFromText on arbitrary bytes (up to the first zero byte). A syntax
// error answers null and an error position inside the text; an object comes
// back with no reference, equals its clone, and survives a round trip
// through the streamer. The client's scan of the grammar
// (qev/client.hpp), which qevtool trusts to find syntax errors without the
// module, gives the same verdict at the same position.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/pos_checks.h"
#include "qev/client.hpp"

namespace {

struct State {
  qev_fuzz::FuzzHost host;
  POSObjectCreateFromTextProc create = nullptr;
  qev_fuzz::KeptStreamer kept{host};

  State()
      : create(host.Find<POSObjectCreateFromTextProc>(
            POS_OBJECT_STATICS, "CreateFromText",
            "POSObjectCreateFromTextProc")) {}

  void Run(const std::string& text) {
    const char* position = text.c_str() + text.size() + 1;  // must be set
    const QEVContainer object = create(text.c_str(), &position);
    qev::client::detail::SyntaxScan scan(text);
    const bool scan_found_error = scan.Run();
    qev_fuzz::Check(scan_found_error == (object == nullptr),
                    "the syntax scan and the module disagree on the verdict");
    if (object == nullptr) {
      qev_fuzz::Check(position != nullptr && position >= text.c_str() &&
                          position <= text.c_str() + text.size(),
                      "a syntax error with no position inside the text");
      qev_fuzz::Check(
          scan.offset() == static_cast<size_t>(position - text.c_str()),
          "the syntax scan stops elsewhere than the module");
    } else {
      qev_fuzz::Check(position == nullptr,
                      "an object and an error position");
      qev_fuzz::Check(qevhost::RefCount(object) == 0,
                      "a new object came with a reference");
      const qevhost::ContainerRef held(object);
      qev_fuzz::CheckClone(object);
      qev_fuzz::CheckRoundTrip(kept.procs, kept.streamer.get(),
                               object);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qev_fuzz::TheState<State>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  State& state = qev_fuzz::TheState<State>();
  const std::string text = qev_fuzz::TextOf(data, size);
  qev_fuzz::RunChecked(state.host, [&] { state.Run(text); });
  return 0;
}
