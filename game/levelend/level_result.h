#pragma once
#include <array>
#include <cstdint>

#include "game/data/data_file.h"

// How the last level ended: written by the level screen when a level ends,
// read by the level-end dialog that the level's script opens next. One per
// process; the level screen resets it when it starts a level.
struct TLevelResult {
  // The last manual quit asked to go back to the plan screen.
  bool quitToPlan = false;
  // The last level ended by a manual quit.
  bool manualQuit = false;
  // The last level ended in a win; true before any result.
  bool levelWon = true;
  // The last failure used up the last life.
  bool gameOver = false;
  // The components collected in the last won level, by component kind.
  std::array<int32_t, kComponentCount> collected{};

  // Back to "no result yet".
  void Reset() { *this = TLevelResult(); }
};

// The process's level result.
TLevelResult& LevelResult();
