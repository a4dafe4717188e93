#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/boardsim/board_printer.h"

// Shows the board in a window while it plays the actions, one 16 ms step a
// frame, over the pictures of the current (staged) asset folder; build makes
// the board once the graphics device exists and answers false when it
// cannot. With a screenshot path the frame after the actions (and at least
// a second of frames, so that the pictures have loaded) is saved as a PNG and
// the program ends; otherwise the window stays, the board idling, until it
// is closed. The mouse plays the board as in the game (hover, press, drag).
// With overlay, the level screen's part is played too: an upgrade's use
// starts the effects overlay's effect and each match flies a sparkle to the
// top-left corner. Answers the exit code.
int RunBoardWindow(TBoardModel& board, const std::function<bool()>& build, const std::string& background,
                   const std::vector<TBoardAction>& actions, const std::string& screenshot, bool overlay);
