#pragma once
#include <functional>

namespace RE50 {

class TWindowManager;
class TWindow;

// Runs the program's benchmarks inside the game as the player starts it: the
// game's own start-up and callbacks over a scratch copy of the staged assets
// (the player's folders there too, so the real preferences stay untouched),
// in the engine's window with the OpenGL renderer (a display is needed; Xvfb
// will do). The benchmarks run inside a frame of the running game once the
// title menu stands alone (its first-visit tip closed as the player closes
// it); the program's code is 1 when it never does.
int RunBenchmarksInGame(int argc, char** argv);

// The running game's window manager.
TWindowManager* GameWindowManager();
// A window of the top modal window, by name (null when none).
TWindow* FindOnTopScreen(const char* name);
// One frame as the game makes it: its update callback, its draw callback,
// then the picture shown in the window as the frame step shows it.
void GameFrame();

}  // namespace RE50
