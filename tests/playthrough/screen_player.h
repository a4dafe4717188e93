#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/math_types.h"
#include "game/board/board_model.h"

namespace RE50 {
class TWindow;
}

namespace RE50 {

// A player at the running game, as a test drives it: every call of Act
// looks at what is on screen and does at most one thing a player would do
// there, through the game's own event callback (pointer moves, clicks,
// typed characters). It answers popups with their first button (the relax
// offer as the policy says), clicks comics away, makes a new player, takes
// the first open plan on the map, reads the briefing, buys every part it
// can afford, plays each level as the greedy player of boardsim decides
// (swaps, and full upgrades armed from the inventory bar and clicked on the
// board) or leaves the board alone, to lose; continues after each level and
// executes each plan. The test moves engine time and calls Act between
// frames.
class TScreenPlayer {
 public:
  struct TPolicy {
    std::string name = "Ann";
    bool playLevels = true;        // false: the levels are left to run out of time
    bool acceptRelaxOffer = false;
  };

  // What the player met, in order.
  struct TJournal {
    std::vector<std::string> screens;  // each screen the first time in a row it was seen
    std::vector<std::string> popups;   // popup texts as answered
    std::vector<std::string> comics;   // comic pictures clicked away
    std::vector<std::string> levels;   // "lair1 won", "lair1 lost" ...
    std::vector<std::string> levelDetails;  // moves made and coloured tiles left, a line a level
    std::vector<std::string> parts;    // parts bought
    std::vector<std::string> executed; // plans executed
    int relaxOffers = 0;
    // Each relax offer's body as it was drawn, and whether all of it fit in
    // its box.
    std::vector<std::string> relaxOfferTexts;
    std::vector<bool> relaxOfferFits;
    int swaps = 0;
    int bonuses = 0;  // bonus tokens reaped
    std::vector<std::string> upgrades;  // upgrade ids used
  };

  explicit TScreenPlayer(TPolicy policy);

  // One look at the screen and at most one action. `nowMs` is engine time.
  void Act(uint32_t nowMs);

  // The screen the player last saw ("mainmenu", "map", "gamescreen" ...).
  const std::string& Screen() const { return screen_; }
  // Engine time the current screen has been up.
  uint32_t ScreenAge(uint32_t nowMs) const { return nowMs - screenSince_; }
  const TJournal& Journal() const { return journal_; }
  // What is up, for a failure report: the top dialog, popups, the plan
  // screen's button and the plan's components.
  std::string Describe() const;

 private:
  bool AnswerPopup();
  void OnTitle();
  void OnMap();
  void OnPlanScreen();
  void OnLevel(uint32_t nowMs);
  void OnLevelEnd();
  void NoteScreen(const std::string& name, uint32_t nowMs);

  TPolicy policy_;
  TJournal journal_;
  std::string screen_;
  uint32_t screenSince_ = 0;
  // Engine time of the last action: screens get a moment to settle.
  uint32_t lastAction_ = 0;
  // Board slots still to click for the move under way, one a frame (the
  // board takes a press as it steps).
  std::vector<TSlot> pendingClicks_;
  bool levelEnded_ = false;
  // The level under way: moves made and coloured tiles left, for the journal.
  int levelSwaps_ = 0;
  int levelUpgrades_ = 0;
  int colouredLeft_ = -1;
};

}  // namespace RE50
