#pragma once
#include <cstdint>
#include <string>

// Plays levels of the current asset folder with the greedy player and
// prints, per level and seed, won or lost with the time, moves, the
// components collected and the upgrades used, and the upgrades used over
// all levels; then, per plan, whether two rounds of its levels
// (the mean of the winning seeds' tallies) pay all its parts. levelName
// empty plays every level. Answers 0 when every level is won by at least one
// seed and every plan is paid, else 1.
struct TPlayOptions {
  std::string levelName;
  int32_t seeds = 3;
  uint32_t thinkMs = 500;
  // The plan check runs over every level of the plans; it is skipped when a
  // single level is played.
};
int RunPlayReport(const TPlayOptions& options);
