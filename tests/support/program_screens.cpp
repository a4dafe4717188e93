/*
 * Names the game's screens from the windows they hold and reads the window manager's modal stack.
 * ScreenName matches a modal's children against a fixed table of marks, and TopScreenName,
 * OnScreen and ScreenUnderPopups apply it to the top dialog or to the first one that is not the
 * popup. ClickAwayComic, NoPopupShownOrQueued and BoardSlidIn are the checks a test waits on
 * before it acts.
 */
#include "tests/support/program_screens.h"

#include "core/engine/engine.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/board/board_model.h"
#include "game/movie/movie_player.h"
#include "game/popup/popup_manager.h"
#include "tests/support/program_input.h"

namespace RE50 {
namespace {

// Each screen by the window that marks it, the first that a modal window
// holds naming it: a level's screen before anything over it.
struct TScreenMark {
  const char* window;
  const char* screen;
};
// Order matters: a modal holding both "gamescreen" and "levelenddialog" is named "gamescreen",
// because that mark comes first.
constexpr TScreenMark kScreenMarks[] = {
    {"gamescreen", "gamescreen"}, {"levelenddialog", "levelend"}, {"namefield", "newplayer"},
    {"chooser", "chooser"},       {"mainmenu", "mainmenu"},       {"map", "map"},
    {"briefing", "briefing"},     {"planmetamenu", "planscreen"},
};

}  // namespace

std::string ScreenName(TModalWindow* modal) {
  if (modal == nullptr) {
    return "";
  }
  for (const TScreenMark& mark : kScreenMarks) {
    if (modal->FindChild(mark.window) != nullptr) {
      return mark.screen;
    }
  }
  // A modal that holds no mark is named by its own name.
  return modal->GetName().CStr();
}

std::string TopScreenName() { return ScreenName(TopModal()); }

// An empty name never counts as on screen, even when no screen is up and TopScreenName also
// answers "".
bool OnScreen(const std::string& name) { return !name.empty() && TopScreenName() == name; }

std::string ScreenUnderPopups() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  if (manager == nullptr) {
    return "";
  }
  for (TModalWindow* modal : manager->ModalStack()) {
    // In ModalStack's order, the first modal not named "popupdlg" is named; a stack of popups
    // alone gives "".
    if (modal->GetName() != TString("popupdlg")) {
      return ScreenName(modal);
    }
  }
  return "";
}

bool ClickAwayComic(std::vector<std::string>* seen) {
  TModalWindow* top = TopModal();
  if (top == nullptr || top->GetName() != TString(TMoviePlayer::kScreenName)) {
    return false;
  }
  TMoviePlayer* movies = GetMoviePlayer();
  // While the movie screen shows no picture, nothing is clicked, but the answer is still true.
  if (movies != nullptr && movies->IsShowingPicture()) {
    if (seen != nullptr) {
      seen->push_back(movies->ShownPicture().CStr());
    }
    ClickAt(400, 300);
  }
  return true;
}

bool NoPopupShownOrQueued() {
  TPopupManager* popups = GetPopupManager();
  return popups != nullptr && !popups->IsShowing() && popups->QueueSize() == 0;
}

bool BoardSlidIn(const TBoardModel& board) {
  // Built (slots exist), no longer entering, and no entry time left: all three must hold.
  return board.SlotCount() > 0 && !board.IsEntering() && board.EntryTimeLeft() == 0;
}

}  // namespace RE50
