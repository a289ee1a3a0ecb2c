// qevhost-selfcheck [MODULE]: makes a broker and, given a module file, loads
// it, prints its version, initialises it, lists the interfaces it registered,
// terminates and unloads it. Prints the host's live counts at the end and
// exits non-zero when anything failed or is still alive.
#include <cstdio>
#include <string>
#include <vector>

#include "qevhost/broker.h"
#include "qevhost/module.h"

namespace {

bool RunModule(qevhost::Broker& broker, const std::string& path) {
  qevhost::Module module;
  if (!module.Load(path)) {
    std::printf("cannot load %s: %s\n", path.c_str(), module.error().c_str());
    return false;
  }
  const uint32_t version = module.Version();
  std::printf("module %s, version %u.%u (0x%08X)\n", path.c_str(),
              version >> 16, version & 0xFFFFu, version);
  const bool ready = module.Initialize(broker);
  std::printf("initialise: %s\n", ready ? "ready" : "FAILED");
  for (const std::string& iface : broker.ClientInterfaces()) {
    std::printf("  registered %s\n", iface.c_str());
  }
  module.Terminate();
  const std::vector<std::string> left = broker.ClientInterfaces();
  std::printf("terminate: %zu interface(s) left registered\n", left.size());
  for (const std::string& report : broker.reports()) {
    std::printf("  reported: %s\n", report.c_str());
  }
  if (!module.Unload()) {
    std::printf("cannot unload: %s\n", module.error().c_str());
    return false;
  }
  return ready && left.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [MODULE]\n", argv[0]);
    return 2;
  }
  bool ok = true;
  qevhost::LiveCounts live;
  int64_t dead_uses = 0;
  {
    qevhost::Broker broker;
    std::printf("broker up: %zu host interfaces\n", broker.Interfaces().size());
    if (argc == 2) ok = RunModule(broker, argv[1]);
    live = broker.live();
    dead_uses = broker.dead_handle_uses();
  }
  std::printf("live: %s\n", live.ToString().c_str());
  std::printf("dead-handle uses: %lld\n", static_cast<long long>(dead_uses));
  if (!live.AllZero() || dead_uses != 0) ok = false;
  std::printf("%s\n", ok ? "self-check passed" : "self-check FAILED");
  return ok ? 0 : 1;
}
