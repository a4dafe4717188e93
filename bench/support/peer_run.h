#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace RE50 {

// Runs one of the peer engine's scenes beside ours in the same benchmark run:
// LÖVE ("love" on the PATH) on the scene folder `scene` of the folder that
// RE50_PEERS names, with the environment settings given (for example
// "FRAMES=120 SPRITES=10000"). The scene prints "ms_per_frame=<ms>"; that
// figure becomes the iteration's time (the benchmark uses manual time). The
// benchmark is skipped, with the reason, when RE50_PEERS is not set, love is
// missing or the scene prints no figure. Its label sets our figure beside the
// peer's and the goal: `ours` names the figure an earlier benchmark of the
// same run kept (KeepFigure), `goal` the largest ratio of ours to the peer's.
struct TPeerGoal {
  const char* ours = nullptr;
  double goal = 0.0;
};
void RunPeerScene(benchmark::State& state, const char* scene, const std::string& settings,
                  const TPeerGoal& goal);

// Keeps a benchmark's time per iteration under a name, for a label later in
// the same run; a benchmark's last run (the one reported) keeps the figure.
void KeepFigure(const char* name, double milliseconds);
// "ours 20.3 ms / LÖVE 34.9 ms = 0.58 (goal at most 0.75)", or, when no
// benchmark of this run kept `ours`, why there is no ratio.
std::string BesideGoal(const TPeerGoal& goal, const char* peer, double peerMilliseconds);

// Wall time from its making, per iteration of the benchmark's loop.
class TIterationClock {
 public:
  double MillisecondsPer(const benchmark::State& state) const {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    return state.iterations() > 0 ? ms / static_cast<double>(state.iterations()) : 0.0;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
};

// Starts a command line through the shell and gives its standard output;
// false when it could not start or ended with a failure code.
bool RunCommand(const std::string& command, std::string& output);

}  // namespace RE50
