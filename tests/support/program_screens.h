#pragma once
#include <string>
#include <vector>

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

// With the movie screen on top, clicks away the comic it shows as a player
// does, noting its picture in `seen` when given; false (and nothing done)
// under any other screen.
bool ClickAwayComic(std::vector<std::string>* seen = nullptr);

}  // namespace RE50
