#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace RE50 {

// The rules a player states about the keys and the pauses, for the screen
// tour: Escape does one thing (it closes the dialog on top, else leaves full
// screen, else on the title asks before quitting), 'F' switches full screen
// with the options' box following it, and a pause dims what it pauses.

// One stop of the tour, as the tour's own: once `ready` holds the screen is
// shot (when the stop has a name) and `act` moves on.
struct TKeyStop {
  std::string shot;
  std::function<bool()> ready;
  std::function<void()> act;
};

// The tour's answer to a question about quitting (its popup id), which it
// declines unless the next one was to be accepted and is the one expected
// (a level left through its "Quit" asks about the level, not the game; any
// other is declined and reported). Each question answered is counted:
// Escape on the title is to ask the game's.
bool QuitQuestionDeclined(const std::string& question);
void AcceptNextQuitQuestion(const std::string& question);

// On the title in full screen: Escape leaves full screen only; in a window
// it asks the quit question only; 'F' goes back to full screen. Escape
// closes the options (their box following 'F' first), the chooser, the
// new player's dialog over it, the credits and the hiscores, each keeping
// full screen. `titleReady` tells that the title is up and still.
std::vector<TKeyStop> TitleKeyStops(const std::function<bool()>& titleReady);
// In a level: Escape leaves full screen (no dialog is open), 'F' comes
// back, the pause button's dialog is closed by Escape in full screen.
std::vector<TKeyStop> LevelKeyStops(const std::function<bool()>& levelReady);

// What the last Escape was to do and what the game showed instead, for the
// tour's report when a stop never came.
std::string KeyReport();

// A pause dims what it pauses: for each shot of a screen and the next shot
// of its pause ("<screen>" and "<screen>-paused", quarter-size thumbnails
// as the tour keeps them), the paused screen away from its message is
// darker than the screen was. One line for each pause that is not.
std::vector<std::string> CheckPausesDim(const std::vector<std::vector<uint32_t>>& thumbnails,
                                        const std::vector<std::string>& names);

}  // namespace RE50
