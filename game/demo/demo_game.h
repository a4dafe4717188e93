#pragma once
#include <cstdint>

#include "core/platform/event.h"

// A small program on the engine, standing in for the game: it opens the
// window, draws frames until the window is closed and shuts down. Its five
// callbacks are the ones a game hands to EngineMain.
bool DemoInit(const char* commandLine);
bool DemoEvent(RE50::TEvent* event);
void DemoDraw();
void DemoUpdate(float elapsedSeconds);
void DemoShutdown();

// Frames drawn through the renderer since the demo's init.
int64_t DemoFramesDrawn();
