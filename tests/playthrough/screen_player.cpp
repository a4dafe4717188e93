/*
 * Plays the game screen by screen as a scripted player and records what it sees in a journal. Act
 * is called repeatedly with the engine time and does at most one thing per call: it reads the top
 * dialog's screen name, answers popups (and, off the board, comics) first, then hands off to a
 * per-screen handler that clicks one button or types text. The board is played through a queue of
 * slot clicks chosen by a greedy move picker, sent one per call. lastAction_ spaces actions
 * kSettleMs apart on menus and kThinkMs apart on the board, while levelEnded_, the per-level
 * counters and colouredLeft_ carry board data into the level-end record.
 */
#include "tests/playthrough/screen_player.h"

#include <algorithm>
#include <utility>

#include "core/engine/engine.h"
#include "core/platform/event.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "game/board/board_model.h"
#include "game/board/gameboard.h"
#include "game/level/gamescreen.h"
#include "game/data/plan_table.h"
#include "game/entry/game_callbacks.h"
#include "game/levelend/level_result.h"
#include "game/plans/plan_meta_menu.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/ui/anim_button.h"
#include "game/ui/state_window.h"
#include "tests/support/drawn_text.h"
#include "tests/support/program_input.h"
#include "tests/support/program_screens.h"
#include "tools/boardsim/greedy_choice.h"

namespace RE50 {
namespace {

// Engine time a screen is given between two actions: buttons come in,
// dialogs fade, scripts swap screens.
constexpr uint32_t kSettleMs = 300;
// How long the player looks at a still board before the next swap.
constexpr uint32_t kThinkMs = 100;

TModalWindow* Top() { return TopModal(); }

// Formats a label through the string table, or returns the label unchanged when there is no table,
// so popup text can be compared either way.
std::string Label(const char* label) {
  TStringTable* strings = GetStringTable();
  return strings != nullptr ? strings->Format(label).CStr() : label;
}

}  // namespace

TScreenPlayer::TScreenPlayer(TPolicy policy) : policy_(std::move(policy)) {}

// Records only changes of screen: calls with the name already held leave screen_, screenSince_ and
// the journal untouched, so three calls naming mainmenu, map, map add two entries.
void TScreenPlayer::NoteScreen(const std::string& name, uint32_t nowMs) {
  if (name != screen_) {
    screen_ = name;
    screenSince_ = nowMs;
    journal_.screens.push_back(name);
  }
}

void TScreenPlayer::Act(uint32_t nowMs) {
  if (Top() == nullptr) {
    return;
  }
  const std::string screen = TopScreenName();
  if (screen == "gamescreen") {
    NoteScreen(screen, nowMs);
    // The board is played as soon as it stands still; popups (the level's
    // tips) are answered first.
    if (AnswerPopup()) {
      lastAction_ = nowMs;
    } else {
      OnLevel(nowMs);
    }
    return;
  }
  // Unsigned subtraction still measures elapsed time across a wrap of the clock; with lastAction_
  // 1000 and nowMs 1200 the gap is 200, below 300, so the call waits.
  if (nowMs - lastAction_ < kSettleMs) {
    return;
  }
  // acted stays true for handlers that may click nothing, such as the title, so they still restart
  // the settle wait; only a briefing without a ready button and unknown screens leave the timer
  // alone.
  bool acted = true;
  // Empty branch on purpose: a popup or comic uses up this call's action, and no screen handler
  // runs beneath it.
  if (AnswerPopup() || ClickAwayComic(&journal_.comics)) {
  } else if (screen == "levelend") {
    NoteScreen(screen, nowMs);
    OnLevelEnd();
  } else if (screen == "newplayer") {
    NoteScreen(screen, nowMs);
    // OK takes a click once there is a name.
    if (TWindow* ok = FindOnTop("ok"); ok != nullptr && ok->IsActive()) {
      ClickWindow(ok);
    } else {
      TypeText(policy_.name);
    }
  } else if (screen == "chooser") {
    NoteScreen(screen, nowMs);
    TGameSession* session = GetGameSession();
    // With at least one user the chooser is closed with done; with none a new user is started.
    ClickWindow(FindOnTop(session != nullptr && session->GetNumUsers() > 0 ? "done" : "new"));
  } else if (screen == "mainmenu") {
    NoteScreen(screen, nowMs);
    OnTitle();
  } else if (screen == "map") {
    NoteScreen(screen, nowMs);
    OnMap();
  } else if (screen == "briefing") {
    NoteScreen(screen, nowMs);
    TWindow* next = ReadyButton(Top(), "continue");
    acted = next != nullptr;
    if (acted) {
      ClickWindow(next);
    }
  } else if (screen == "planscreen") {
    NoteScreen(screen, nowMs);
    OnPlanScreen();
  } else {
    acted = false;
  }
  if (acted) {
    lastAction_ = nowMs;
  }
}

// Returns true whenever a popup is queued or showing, even when nothing can be clicked yet, so the
// caller spends the call and does not act under the popup.
bool TScreenPlayer::AnswerPopup() {
  TPopupManager* popups = GetPopupManager();
  if (popups == nullptr || (popups->QueueSize() == 0 && !popups->IsShowing())) {
    return false;
  }
  if (popups->GetState() == TPopupManager::kShown && popups->GetPopupWindow() != nullptr &&
      popups->Front() != nullptr) {
    const std::string text = popups->Front()->msg.CStr();
    const bool offer = text == Label("offerrelax");
    // Only a relax offer under a policy that refuses it gets button-2; every other popup, and an
    // accepted offer, gets button-1.
    const char* answer = offer && !policy_.acceptRelaxOffer ? "button-2" : "button-1";
    if (TWindow* button = popups->GetPopupWindow()->FindChild(answer)) {
      if (offer) {
        ++journal_.relaxOffers;
        TWindow* body = popups->GetPopupWindow()->FindChild("popupbody");
        const auto* bodyText = WindowCast<TText>(body);
        journal_.relaxOfferTexts.push_back(body != nullptr ? DrawnCharacters(*body) : "");
        // Records whether LinesThatFit(1.0f) reports zero for the body; false when the body is
        // missing, not a text widget, or has no rich text.
        journal_.relaxOfferFits.push_back(bodyText != nullptr && bodyText->GetRichText() != nullptr &&
                                          bodyText->GetRichText()->LinesThatFit(1.0f) == 0);
      }
      journal_.popups.push_back(text);
      ClickWindow(button);
    }
  }
  return true;
}

void TScreenPlayer::OnTitle() { ClickWindow(FindOnTop("play")); }

void TScreenPlayer::OnMap() {
  TGameSession* session = GetGameSession();
  const TPlanTable* plans = GetPlanTable();
  if (session == nullptr || plans == nullptr) {
    return;
  }
  // The first plan the map shows open.
  for (int32_t k = 0; k < plans->Size(); ++k) {
    const TString id = plans->At(k)->name;
    auto* button = WindowCast<TStateWindow>(FindOnTop(id.CStr()));
    if (button == nullptr || button->GetState() != TString("on")) {
      continue;
    }
    if (session->GetCurrentPlan() != id) {
      if (TWindow* choose = ReadyButton(button, "on")) {
        ClickWindow(choose);
      }
    } else if (TWindow* start = ReadyButton(Top(), "start")) {
      ClickWindow(start);
    }
    return;
  }
}

void TScreenPlayer::OnPlanScreen() {
  auto* screen = WindowCast<TPlanMetaMenu>(FindOnTop("planmetamenu"));
  auto* planButton = screen != nullptr ? WindowCast<TStateWindow>(screen->FindChild("planbutton")) : nullptr;
  TGameSession* session = GetGameSession();
  TPlanDefinition* plan =
      GetPlanTable() != nullptr && session != nullptr ? GetPlanTable()->FindPlan(session->GetCurrentPlan()) : nullptr;
  if (planButton == nullptr || plan == nullptr) {
    return;
  }
  // Parts as they come in, bought by this player's clicks.
  for (const TPlanPart& part : plan->parts) {
    const std::string id = std::string(plan->name.CStr()) + "/" + part.id.CStr();
    if (plan->HasPart(part.id) && std::find(journal_.parts.begin(), journal_.parts.end(), id) == journal_.parts.end()) {
      journal_.parts.push_back(id);
    }
  }
  const TString state = planButton->GetState();
  if (state == TString("execute")) {
    if (TWindow* execute = ReadyButton(planButton, "execute")) {
      journal_.executed.push_back(plan->name.CStr());
      ClickWindow(execute);
    }
    return;
  }
  // The next purchase waits until the minions have built the parts bought
  // (each stands on the platform); the plan button stays off meanwhile, and
  // also while a part the player can afford waits to be bought.
  for (const TPlanPart& part : plan->parts) {
    // Part art is looked up in the plan menu's parent; a missing or inactive art for an owned part
    // holds the whole screen for this call.
    TWindow* art = screen->GetParent()->FindChild(part.id);
    if (plan->HasPart(part.id) && (art == nullptr || !art->IsActive())) {
      return;
    }
  }
  // The last part (which readies the plan for its execution) waits until
  // every level of the plan was won once, so that the whole game is played
  // whatever components the seed's levels happened to give.
  size_t missing = 0;
  for (const TPlanPart& part : plan->parts) {
    missing += plan->HasPart(part.id) ? 0 : 1;
  }
  bool everyLevelWon = true;
  for (const TString& level : plan->levels) {
    const std::string won = std::string(level.CStr()) + " won";
    everyLevelWon = everyLevelWon && std::find(journal_.levels.begin(), journal_.levels.end(), won) != journal_.levels.end();
  }
  for (size_t k = 0; k < plan->parts.size(); ++k) {
    const TPlanPart& part = plan->parts[k];
    if (plan->HasPart(part.id) || !plan->CanAffordPart(&part) || (missing == 1 && !everyLevelWon)) {
      continue;
    }
    TWindow* button = screen->GetParent()->FindChild(TPlanMetaMenu::PlanWindowButtonName(static_cast<int32_t>(k)));
    // Only a button with a nonzero width is clicked; otherwise the next affordable part is tried.
    if (button != nullptr && button->GetWidth() > 0) {
      ClickWindow(button);
      return;
    }
  }
  // Starting a level clears levelEnded_ so the coming level end is journalled.
  if (TWindow* play = ReadyButton(planButton, "playlevel")) {
    levelEnded_ = false;
    ClickWindow(play);
  }
}

void TScreenPlayer::OnLevel(uint32_t nowMs) {
  auto* screen = WindowCast<TGamescreen>(FindOnTop("gamescreen"));
  auto* gameboard = WindowCast<TGameboard>(FindOnTop("gameboard"));
  if (!policy_.playLevels || screen == nullptr || gameboard == nullptr) {
    return;
  }
  TBoardModel& board = gameboard->Board();
  const TRect origin = gameboard->GetScreenRect();
  // Refreshed on every board call so the level-end record holds the last count seen.
  colouredLeft_ = board.CountColoredCells();
  // Queued clicks go out one per call, ahead of bonuses and the think wait, so a swap's two slots
  // are pressed on consecutive calls.
  if (!pendingClicks_.empty()) {
    const TSlot at = board.SlotToScreen(pendingClicks_.front());
    pendingClicks_.erase(pendingClicks_.begin());
    ClickAt(origin.left + at.x, origin.top + at.y);
    lastAction_ = nowMs;
    return;
  }
  // A bonus token is a life: reaped as soon as it shows, before it fades.
  for (int32_t y = 0; y < TBoardModel::kSize; ++y) {
    for (int32_t x = 0; x < TBoardModel::kSize; ++x) {
      const TGameToken* token = board.TokenAt(x, y);
      if (token != nullptr && token->IsBonus() && !token->IsGone() && !board.IsGameOver()) {
        const TSlot at = board.SlotToScreen(x, y);
        ClickAt(origin.left + at.x, origin.top + at.y);
        ++journal_.bonuses;
        lastAction_ = nowMs;
        return;
      }
    }
  }
  // While bit 0 of the status is set or the game is over, nothing is played and the think wait
  // keeps restarting, so it counts from when this stops.
  if ((board.GetStatus() & 1) != 0 || board.IsGameOver()) {
    lastAction_ = nowMs;
    return;
  }
  if (nowMs - lastAction_ < kThinkMs) {
    return;
  }
  lastAction_ = nowMs;
  if (board.GetSelectionState() != kSelectNone) {
    // A struck slot stays selected after an upgrade's press: a press off
    // the grid lets it go.
    ClickAt(origin.right - 2, origin.top + (origin.bottom - origin.top) / 2);
    return;
  }
  // A choice of any other kind clicks nothing, but the think timer has already been reset.
  const TGreedyChoice choice = ChooseMove(board, screen->GetUpgradeCharges());
  if (choice.kind == TGreedyChoice::kSwap) {
    pendingClicks_ = {choice.first, choice.second};
    ++journal_.swaps;
    ++levelSwaps_;
  } else if (choice.kind == TGreedyChoice::kUpgrade) {
    TWindow* slot = FindOnTop(("invbutton" + std::to_string(choice.upgradeSlot)).c_str());
    TWindow* use = slot != nullptr ? slot->FindChild("use") : nullptr;
    if (use == nullptr) {
      return;
    }
    ClickWindow(use);
    pendingClicks_ = {choice.first};
    // A negative x on the second slot means the upgrade takes a single target.
    if (choice.second.x >= 0) {
      pendingClicks_.push_back(choice.second);
    }
    journal_.upgrades.push_back(choice.upgradeId.CStr());
    ++levelUpgrades_;
  }
}

// The result is journalled once per level, guarded by levelEnded_, while continuebutton is retried
// on each call until it is ready; a record reads like "lvl3 won: 12 swaps, 1 upgrades, 5 coloured
// tiles left", and colouredLeft_ returns to -1 until the next board is seen.
void TScreenPlayer::OnLevelEnd() {
  if (!levelEnded_) {
    levelEnded_ = true;
    TGameSession* session = GetGameSession();
    const std::string level = std::string(session != nullptr ? session->GetCurrentLevel().CStr() : "?") +
                              (LevelResult().levelWon ? " won" : " lost");
    journal_.levels.push_back(level);
    journal_.levelDetails.push_back(level + ": " + std::to_string(levelSwaps_) + " swaps, " +
                                    std::to_string(levelUpgrades_) + " upgrades, " + std::to_string(colouredLeft_) +
                                    " coloured tiles left");
    levelSwaps_ = levelUpgrades_ = 0;
    colouredLeft_ = -1;
  }
  if (TWindow* next = ReadyButton(Top(), "continuebutton")) {
    ClickWindow(next);
  }
}

// Builds a one-line summary of the current screen, top dialog, popup queue, current plan's
// component counts and parts (+ owned, - not), and plan button state, each shown only when it
// exists.
std::string TScreenPlayer::Describe() const {
  std::string text = "screen " + screen_;
  if (TModalWindow* top = Top()) text += ", top dialog " + std::string(top->GetName().CStr());
  if (TPopupManager* popups = GetPopupManager()) {
    text += ", popups queued " + std::to_string(popups->QueueSize()) + (popups->IsShowing() ? " (one showing)" : "");
  }
  TGameSession* session = GetGameSession();
  TPlanDefinition* plan =
      GetPlanTable() != nullptr && session != nullptr ? GetPlanTable()->FindPlan(session->GetCurrentPlan()) : nullptr;
  if (plan != nullptr) {
    text += ", plan " + std::string(plan->name.CStr()) + " components";
    for (int32_t k = 0; k < kComponentCount; ++k) text += " " + std::to_string(plan->GetComponentCount(k));
    text += " parts";
    for (const TPlanPart& part : plan->parts) text += std::string(" ") + part.id.CStr() + (plan->HasPart(part.id) ? "+" : "-");
  }
  if (auto* button = WindowCast<TStateWindow>(FindOnTop("planbutton"))) {
    text += ", plan button " + std::string(button->GetState().CStr());
  }
  return text;
}

}  // namespace RE50
