/*
 * Drives the map where the player picks the next plan. Init binds the script functions to this
 * window and queues the story comics for the session's user game state. PostChildrenInit runs once
 * the children exist: it sets the plan buttons from "PlansList", selects the plan table's current
 * plan and starts the tick. SetVisiblePlans fills planPositions, which is the only place
 * ShowSelectedPlan looks a name up. OnTaskAnimate steps a locked disc's shake, shows the
 * first-visit tip, keeps the map music on and runs the deferred leave. RemoveChild keeps the shake
 * from holding a window that has been taken away.
 */
#include "game/plans/map_menu.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/lua/lua_binding.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/movie/movie_player.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/session/play_mode.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/state_window.h"

using namespace RE50;

namespace {

// The user game states the map reads and moves on.
constexpr int32_t kStateNew = 0;
constexpr int32_t kStateIntroSeen = 1;
constexpr int32_t kStateComicsSeen = 2;
constexpr int32_t kStateAllPlansComplete = 3;
constexpr int32_t kStateGameOver = 4;

// Plan states of the progress records.
constexpr int32_t kPlanLocked = 0;
constexpr int32_t kPlanOpen = 1;
constexpr int32_t kPlanComplete = 2;

TWindowScript* RootScript() {
  TWindowManager* manager = TWindowManager::Instance();
  return manager != nullptr ? manager->GetScript() : nullptr;
}

// A map coordinate from a script number, truncated towards zero; what no
// 32-bit integer holds gives 0 or the nearest limit.
int32_t Coordinate(double value) {
  // Checked first because fmax returns the other argument for NaN, so a NaN would otherwise come
  // out as the lowest int32.
  if (std::isnan(value)) {
    return 0;
  }
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  // Clamped before the cast, because casting an out-of-range double to an int is undefined. For
  // example, -3.7 gives -3 and 5e12 gives 2147483647.
  return static_cast<int32_t>(std::trunc(std::fmin(std::fmax(value, kLow), kHigh)));
}

void QueueComic(const char* name, const char* music) {
  if (TMoviePlayer* player = GetMoviePlayer()) {
    // Movie and picture share the base name, so "intro" gives comics/intro.swf and
    // comics/intro.jpg. Input is allowed.
    player->QueueMovie(TString::Format("comics/%s.swf", name), TString::Format("comics/%s.jpg", name), music, true);
  }
}

}  // namespace

void TMapMenu::Init(const TWindowStyle& style) {
  firstTick = true;
  leavePending = false;
  // Without a root script none of the Lua functions reach this window.
  if (TWindowScript* script = RootScript()) {
    lua_State* L = script->GetState();
    RegisterSendModalMessage(L, this);
    BindWindowMember(L, "SetVisiblePlans", this, &TMapMenu::SetVisiblePlans);
    BindWindowMember(L, "SelectPlan", this, &TMapMenu::SelectPlan);
    BindWindowMember(L, "ShowLockedPlan", this, &TMapMenu::ShowLockedPlan);
  }
  // The comics are only queued here; the movie player starts them in its own Update.
  QueueStoryComics();
  TWindow::Init(style);
}

void TMapMenu::QueueStoryComics() {
  TGameSession* session = GetGameSession();
  if (session == nullptr) {
    return;
  }
  // Only a new profile and one with all plans complete queue comics; every other state queues
  // nothing.
  switch (session->GetUserGameState()) {
    case kStateNew: {
      QueueComic("intro", "INTROCOMIC");
      // The state passes through IntroSeen to ComicsSeen before any comic has played, so a later
      // map Init on this session queues neither comic again.
      session->SetUserGameState(kStateIntroSeen);
      const TPlayerData* player = GetPlayerData();
      // The tutorial is queued when there is no player data or the player has no wins.
      if (player == nullptr || player->HasNoWins()) {
        QueueComic("tutorial", "TUTORIAL");
      }
      session->SetUserGameState(kStateComicsSeen);
      break;
    }
    case kStateAllPlansComplete:
      QueueComic("ending", "ENDCOMIC");
      QueueComic("thanks", "ENDCOMIC");
      // From GameOver the switch takes its default branch, so the ending is queued once per
      // session state.
      session->SetUserGameState(kStateGameOver);
      if (const TPlayerData* player = GetPlayerData()) {
        player->Save();
      }
      // The script leaves the map by swapping screens; the map has no
      // children yet, so that waits for the first tick.
      leavePending = true;
      break;
    default:
      break;
  }
}

void TMapMenu::PostChildrenInit(const TWindowStyle& style) {
  // This runs before the selection because it fills planPositions, which ShowSelectedPlan reads.
  SetVisiblePlans();
  const TPlanTable* plans = GetPlanTable();
  // Without a plan table the name is empty, which hides "start" and clears the current plan.
  SelectPlan(plans != nullptr ? plans->CurrentPlanName() : TString());
  StartAnimation(kTickPeriodMs, TAnimTask::kPeriodRestart);
  TWindow::PostChildrenInit(style);
  if (TModalWindow* modal = GetModalParent()) {
    modal->SetFocusChild(this);
  }
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->SetFocus(this);
  }
}

void TMapMenu::SetVisiblePlans() {
  TWindowScript* script = RootScript();
  // The unique_ptr deletes the returned table on every path out.
  std::unique_ptr<TLuaTable> list(script != nullptr ? script->GetGlobalTable("PlansList") : nullptr);
  if (!list) {
    return;
  }
  const TPlanTable* plans = GetPlanTable();
  const int32_t count = list->GetLength();
  // Script arrays count from 1.
  for (int32_t i = 1; i <= count; ++i) {
    std::unique_ptr<TLuaTable> entry(list->GetTableAt(i));
    if (!entry) {
      continue;
    }
    const TString planName = entry->GetString("plan", "");
    // The position is stored even when the button or plan is missing, so such a plan can still be
    // selected and the marker moved to it.
    planPositions[planName] = TPoint(Coordinate(entry->GetNumber("posX", 0)), Coordinate(entry->GetNumber("posY", 0)));
    const TString buttonName = entry->GetString("button", "");
    // An empty name would find the first unnamed window.
    auto* button = buttonName.IsEmpty() ? nullptr : WindowCast<TStateWindow>(FindChild(buttonName));
    TPlanDefinition* plan = plans != nullptr ? plans->FindPlan(planName) : nullptr;
    if (button == nullptr || plan == nullptr) {
      continue;
    }
    int32_t state = plan->GetState();
    // A default plan opens the first time the map shows it.
    if (state == kPlanLocked && plan->isDefault) {
      plan->SetState(kPlanOpen);
      state = kPlanOpen;
    }
    // State 1 is "on" and 2 is "complete"; locked and any other value are "hidden".
    button->SetState(state == kPlanOpen ? "on" : state == kPlanComplete ? "complete" : "hidden");
  }
}

void TMapMenu::SelectPlan(TString name) {
  ShowSelectedPlan(name);
  if (TGameSession* session = GetGameSession()) {
    session->SetCurrentPlan(name);
  }
}

void TMapMenu::ShowSelectedPlan(const TString& name) {
  bool selected = false;
  if (!name.IsEmpty()) {
    // An unknown name leaves "start" hidden, while the marker stays where it was and is not
    // hidden.
    if (auto found = planPositions.find(name); found != planPositions.end()) {
      selected = true;
      if (TAnimSprite* marker = CastToAnimSprite(FindChild("vxm"))) {
        // Its animations restart at their entries' places: they move with it.
        marker->SetRestingPosition(found->second.x, found->second.y);
        marker->SetVisible(true);
      }
    }
  }
  // Disabled as well as hidden, so the button cannot be pressed while no plan is selected.
  if (TWindow* start = FindChild("start")) {
    start->SetEnabled(selected);
    start->SetVisible(selected);
  }
}

void TMapMenu::ShowLockedPlan(TString button) {
  TWindow* disc = FindChild(button);
  TAnimTask* task = GetAnimTask();
  // FindChild can answer the map itself, which must never shake; the task's time is the shake's
  // start.
  if (disc == nullptr || disc == this || task == nullptr) {
    return;
  }
  shake.Start(disc, task->GetTime());
  // Ticks faster while shaking; OnTaskAnimate goes back to kTickPeriodMs when Step reports that
  // the shake is over.
  StartAnimation(kShakeTickMs, TAnimTask::kPeriodRestart);
  if (TSoundTable* sounds = GetSoundTable()) {
    sounds->PlaySound("PLAN-LOCKED");
  }
  if (TPopupManager* popups = GetPopupManager()) {
    popups->ShowTip("maplocked", false);
  }
}

void TMapMenu::RemoveChild(TWindow* child) {
  // Walks from the shaking disc up through its parents, so removing the disc or any ancestor of it
  // forgets the shake before the window goes.
  for (const TWindow* w = shake.Window(); w != nullptr; w = w->GetParent()) {
    if (w == child) {
      shake.Forget();
      break;
    }
  }
  TWindow::RemoveChild(child);
}

bool TMapMenu::OnMessage(TMessage* message) {
  // Other message kinds return false and pass on; every general message returns true.
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general == nullptr) {
    return false;
  }
  if (general->text == TString("relax")) {
    if (TGameSession* session = GetGameSession()) {
      // Sets both the plan and the level to the relax constants; other texts are consumed without
      // effect.
      session->SetCurrentPlan(kRelaxPlan);
      session->SetCurrentLevel(kRelaxLevel);
    }
  }
  return true;
}

bool TMapMenu::OnTaskAnimate() {
  if (shake.IsRunning()) {
    TAnimTask* task = GetAnimTask();
    // Without a task the shake is stepped at time 0.
    if (!shake.Step(task != nullptr ? task->GetTime() : 0)) {
      StartAnimation(kTickPeriodMs, TAnimTask::kPeriodRestart);
    }
  }
  if (firstTick) {
    firstTick = false;
    if (TPopupManager* popups = GetPopupManager()) {
      popups->ShowTip("mapscreen", false);
    }
  }
  // Played only when another id is current, so a comic's music is replaced without restarting the
  // map music on every tick.
  if (TMusicTable* music = GetMusicTable(); music != nullptr && music->GetCurrentId() != TString("MAPMENU")) {
    music->Play("MAPMENU", true);
  }
  TWindowManager* manager = TWindowManager::Instance();
  if (manager != nullptr) {
    // The whole screen is redrawn each tick, including while a disc shakes.
    manager->Invalidate();
  }
  if (leavePending && manager != nullptr) {
    leavePending = false;
    // Run on the map's modal window: the script swaps the screen, which
    // takes the map away, and the new screen's windows are made under the
    // window the text runs on.
    TModalWindow* modal = GetModalParent();
    manager->RunScriptOnWindow(modal != nullptr ? static_cast<TWindow*>(modal) : this, "SendMapGameMessage('back');");
  }
  return true;
}
