#include "bench/support/peer_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace RE50 {

bool RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return false;
  }
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, got);
  }
  return pclose(pipe) == 0;
}

void RunPeerScene(benchmark::State& state, const char* scene, const std::string& settings) {
  const char* peers = std::getenv("RE50_PEERS");
  if (peers == nullptr || *peers == '\0') {
    state.SkipWithError("RE50_PEERS names no folder of peer scenes");
    return;
  }
  std::string output;
  if (!RunCommand("command -v love", output)) {
    state.SkipWithError("the peer engine (love) is not installed");
    return;
  }
  const std::string command =
      settings + " love '" + std::string(peers) + "/" + scene + "' 2>/dev/null";
  for (auto _ : state) {
    RunCommand(command, output);
    const size_t at = output.find("ms_per_frame=");
    if (at == std::string::npos) {
      state.SkipWithError(("the peer scene printed no figure: " + command).c_str());
      return;
    }
    const double ms = std::strtod(output.c_str() + at + std::strlen("ms_per_frame="), nullptr);
    state.SetIterationTime(ms / 1000.0);
  }
}

}  // namespace RE50
