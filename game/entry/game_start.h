#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/platform/game_callbacks.h"
#include "game/entry/game_callbacks.h"

// The game's start, as its program runs it: one function for the player's
// program and for the tests and benchmarks that start the same game.

// The five callbacks the game hands the engine. A test or a benchmark
// replaces the ones it watches or drives the game through (calling the
// game's own from them) and keeps the game's for the rest:
// {.update = &MyUpdate}.
struct TGameCallbacks {
  RE50::TGameInitCallback init = &OnGameInit;
  RE50::TGameEventCallback event = &OnSystemEvent;
  RE50::TGameDrawCallback draw = &OnGameDraw;
  RE50::TGameUpdateCallback update = &OnGameUpdate;
  RE50::TGameShutdownCallback shutdown = &OnGameShutdown;
};

// Where and how the game starts. The player's program gives its command line
// alone.
struct TGameStart {
  // The program's arguments joined (JoinArguments).
  RE50::TString commandLine{};
  // The folder holding the game's "assets" folder, made the working folder
  // and the program folder; empty: the executable's own folder.
  RE50::TString programFolder{};
  // The player's program runs once at a time; tests and benchmarks run side
  // by side.
  bool allowMultipleInstances = false;
};

// The program folder made the working one, "::assets/settings.xml", the
// game's default settings, then the engine's main loop with the callbacks
// until the game quits. Answers the exit code; -1 when the program folder
// cannot be entered.
int32_t RunGame(const TGameStart& start, const TGameCallbacks& callbacks = {});
