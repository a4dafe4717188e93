#pragma once
#include <string>
#include <vector>

class TBoardModel;

namespace RE50 {
class TModalWindow;

// The screens of the running game by name, for the tests that drive its
// program (tests/support/staged_game.h) a frame at a time.

// The screen a modal window holds, named by the window that marks it:
// "gamescreen", "levelend", "newplayer" (the name dialog), "chooser",
// "mainmenu", "map", "briefing", "planscreen"; any other (the movie screen,
// the popup dialog) by the modal window's own name.
std::string ScreenName(TModalWindow* modal);
// The screen on top; "" when there is none.
std::string TopScreenName();
// Whether the named screen is the one on top: what a test waits for
// before it acts there.
bool OnScreen(const std::string& name);
// The screen under the popup dialog (the top screen when none is up).
std::string ScreenUnderPopups();

// No popup shows, and none waits in the queue to show: one that opened
// later would come up over the screen a test acts on, taking its clicks and
// keys.
bool NoPopupShownOrQueued();
// The level's board has been built and has slid in: it waits a while before
// it slides, its place holding still then too, off the window.
bool BoardSlidIn(const TBoardModel& board);

// With the movie screen on top, clicks away the comic it shows as a player
// does, noting its picture in `seen` when given; false (and nothing done)
// under any other screen.
bool ClickAwayComic(std::vector<std::string>* seen = nullptr);

}  // namespace RE50
