#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/entry/game_start.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {

// The game's program over a copy of the staged assets in the program
// folder of an engine test, started by the game's own start.
class StagedGameTest : public EngineTest {
 protected:
  void SetUp() override;

  // The game's start in the program folder until it quits, with the game's
  // callbacks but those the test replaces ({.update = &MyUpdate}). Tests
  // run side by side unless one asks for the player's single instance.
  // Answers the exit code.
  int32_t RunGame(const TGameCallbacks& callbacks = {}, bool allowMultipleInstances = true) {
    return RunGameIn(ProgramFolder(), callbacks, allowMultipleInstances);
  }
  // The same from another folder holding the game (moved or copied
  // there), which becomes the working folder.
  static int32_t RunGameIn(const std::filesystem::path& programFolder, const TGameCallbacks& callbacks = {},
                           bool allowMultipleInstances = true);

  // The game's folder in the player's data folder, and its log there.
  static std::filesystem::path GameDataFolder();
  static std::filesystem::path GameLogPath() { return GameDataFolder() / "logfile.txt"; }
  static std::string GameLog() { return ReadFile(GameLogPath()); }
};

}  // namespace RE50
