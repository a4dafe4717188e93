#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/platform/game_callbacks.h"
#include "game/entry/game_callbacks.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {

// The five callbacks the game's program hands the engine. A test replaces
// the ones it watches or drives the game through and keeps the game's own
// for the rest: RunGame({.update = &MyUpdate}).
struct TGameProgram {
  TGameInitCallback init = &OnGameInit;
  TGameEventCallback event = &OnSystemEvent;
  TGameDrawCallback draw = &OnGameDraw;
  TGameUpdateCallback update = &OnGameUpdate;
  TGameShutdownCallback shutdown = &OnGameShutdown;
  // The program as the player starts it allows one copy only; tests run
  // side by side.
  bool allowMultipleInstances = true;
};

// The game's program over a copy of the staged assets in the program
// folder of an engine test, started as its main starts it.
class StagedGameTest : public EngineTest {
 protected:
  void SetUp() override;

  // The game's start in the program folder: "::assets/settings.xml",
  // "programdir", the game's defaults, then the engine's main loop with the
  // program's callbacks until it quits. Answers the exit code.
  int32_t RunGame(const TGameProgram& program = {}) { return RunGameIn(ProgramFolder(), program); }
  // The same from another folder holding the game (moved or copied
  // there), which becomes the working folder.
  static int32_t RunGameIn(const std::filesystem::path& programFolder, const TGameProgram& program = {});

  // The game's folder in the player's data folder, and its log there.
  static std::filesystem::path GameDataFolder();
  static std::filesystem::path GameLogPath() { return GameDataFolder() / "logfile.txt"; }
  static std::string GameLog() { return ReadFile(GameLogPath()); }
};

}  // namespace RE50
