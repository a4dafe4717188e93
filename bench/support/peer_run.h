#pragma once
#include <benchmark/benchmark.h>

#include <string>

namespace RE50 {

// Runs one of the peer engine's scenes beside ours in the same benchmark run:
// LÖVE ("love" on the PATH) on the scene folder `scene` of the folder that
// RE50_PEERS names, with the environment settings given (for example
// "FRAMES=120 SPRITES=10000"). The scene prints "ms_per_frame=<ms>"; that
// figure becomes the iteration's time (the benchmark uses manual time). The
// benchmark is skipped, with the reason, when RE50_PEERS is not set, love is
// missing or the scene prints no figure.
void RunPeerScene(benchmark::State& state, const char* scene, const std::string& settings);

// Starts a command line through the shell and gives its standard output;
// false when it could not start or ended with a failure code.
bool RunCommand(const std::string& command, std::string& output);

}  // namespace RE50
