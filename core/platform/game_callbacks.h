#pragma once

#include "core/platform/event.h"

namespace RE50 {

// The game's callbacks as the engine calls them, all on the main thread.
using TGameInitCallback = bool (*)(const char* commandLine);
// False for an event delivered at once ends the program.
using TGameEventCallback = bool (*)(TEvent* event);
using TGameDrawCallback = void (*)();
using TGameUpdateCallback = void (*)(float elapsedSeconds);
using TGameShutdownCallback = void (*)();

}  // namespace RE50
