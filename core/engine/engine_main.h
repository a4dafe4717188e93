#pragma once
#include <cstdint>

#include "core/platform/event.h"
#include "core/platform/game_callbacks.h"

namespace RE50 {

class TPlatform;

// The engine's entry point: runs the whole life of the program on the main
// thread. Makes the platform, reads the command line, opens the log, makes
// the engine, the renderer and the sound manager, registers the game-state
// handlers, calls the game's init callback, runs the main loop until the
// program quits and tears everything down in order. Answers the process exit
// code. The game has loaded "::assets/settings.xml" and written its default
// settings before.
int32_t EngineMain(const char* commandLine, int32_t showCommand, TGameInitCallback init,
                   TGameEventCallback event, TGameDrawCallback draw, TGameUpdateCallback update,
                   TGameShutdownCallback shutdown, bool allowMultipleInstances);

// Seeds the C library's random generator from the engine timer, then makes
// the platform, which calls the game's event and update callbacks through
// CallGameEvent and CallGameUpdate. A second running instance ends the
// process here unless multiple instances are allowed.
TPlatform* CreatePlatform(const char* commandLine, int32_t showCommand, bool allowMultipleInstances);

// Loads the optional test hook library "ztHarness.so" from the program
// folder and lets its "TestHook" replace the command line before it is read.
void RunTestHook(const char** commandLine);

// The guarded calls of the game's callbacks: init from EngineMain, event and
// update from the platform's delivery and frame-move.
bool CallGameInit(const char* commandLine, TGameInitCallback init);
// Only once the engine and its window manager exist; false otherwise.
bool CallGameEvent(TGameEventCallback event, TEvent* record);
void CallGameUpdate(TGameUpdateCallback update, float elapsedSeconds);

}  // namespace RE50
