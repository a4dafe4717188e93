/*
 * Runs a peer engine's scene through the shell and turns the figure it prints into the benchmark's
 * manual iteration time, labelled beside a figure of ours. KeepFigure writes into one process-wide
 * map keyed by name, a later call for the same name overwriting the earlier one. BesideGoal reads
 * that map, so a benchmark that keeps a figure must run before the peer benchmark that names it.
 * RunPeerScene checks RE50_PEERS and the love command with RunCommand before timing anything.
 */
#include "bench/support/peer_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace RE50 {

bool RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return false;
  }
  char buffer[4096];
  size_t got = 0;
  // Reads until fread returns 0, at end of output or on a read error; whatever was read stays in
  // output even when pclose then reports a failure.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, got);
  }
  return pclose(pipe) == 0;
}

namespace {

std::map<std::string, double>& KeptFigures() {
  static std::map<std::string, double> figures;
  return figures;
}

}  // namespace

void KeepFigure(const char* name, double milliseconds) {
  KeptFigures()[name] = milliseconds;
}

std::string BesideGoal(const TPeerGoal& goal, const char* peer, double peerMilliseconds) {
  const auto found = KeptFigures().find(goal.ours != nullptr ? goal.ours : "");
  char text[200];
  // A zero or negative peer figure is treated like a missing figure of ours, which also keeps the
  // ratio from dividing by zero.
  if (found == KeptFigures().end() || peerMilliseconds <= 0.0) {
    std::snprintf(text, sizeof text, "%s %.3g ms; no figure of ours (%s) in this run", peer,
                  peerMilliseconds, goal.ours != nullptr ? goal.ours : "none");
  } else {
    std::snprintf(text, sizeof text, "ours %.3g ms / %s %.3g ms = %.2f (goal at most %.2f)",
                  found->second, peer, peerMilliseconds, found->second / peerMilliseconds, goal.goal);
  }
  return text;
}

void RunPeerScene(benchmark::State& state, const char* scene, const std::string& settings,
                  const TPeerGoal& goal) {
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
    // The exit status is not checked here; only whether the output holds the marker decides
    // whether the iteration counts.
    RunCommand(command, output);
    const size_t at = output.find("ms_per_frame=");
    if (at == std::string::npos) {
      state.SkipWithError(("the peer scene printed no figure: " + command).c_str());
      return;
    }
    const double ms = std::strtod(output.c_str() + at + std::strlen("ms_per_frame="), nullptr);
    // SetIterationTime takes seconds: a printed 34.9 becomes 0.0349.
    state.SetIterationTime(ms / 1000.0);
    state.SetLabel(BesideGoal(goal, "LÖVE", ms));
  }
}

}  // namespace RE50
