/*
 * Runs one level of play. Init loads the session's current level with its background, music and
 * upgrade slots; PostChildrenInit, once the script's children exist, finds the sibling neighbours
 * by name, sets score, time and component counts and builds the board. Each OnTaskAnimate tick
 * then steps the clock, the time alarm, the pooled sparkles and the board's idle checks, which can
 * win the level, shuffle the board or show a hint. EndLevelWon and EndLevelFailed run at most once
 * per level, record the outcome in the plan, player data and LevelResult, and hand the level-end
 * message to the script.
 */
#include "game/level/gamescreen.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/lua/window_style.h"
#include "core/render/draw_spec.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/sprite/sprite.h"
#include "core/tasks/clock.h"
#include "core/tasks/task.h"
#include "core/ui/image.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_manager.h"
#include "game/audio/music_table.h"
#include "game/audio/root_lua_state.h"
#include "game/audio/sound_table.h"
#include "game/board/gameboard.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/fx/fx_sprite.h"
#include "game/fx/game_sparkle.h"
#include "game/fx/upgrade_effects.h"
#include "game/hud/custom_cursor.h"
#include "game/hud/top_bar.h"
#include "game/level/inventory_bar.h"
#include "game/levelend/level_result.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/session/play_mode.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"

using RE50::TPoint;
using RE50::TString;
using RE50::TWindow;

namespace {

constexpr const char* kPlanScreen = "scripts/planscreen.lua";
constexpr const char* kMapScreen = "scripts/mapmenu.lua";
// The host plays one of these, picked at random, after it has stayed in its default animation
// longer than kIdleMs.
constexpr const char* kIdleAnimations[] = {"idle1", "idle2", "idle3", "idle4", "idle5"};

void PlaySound(const TString& id) {
  if (TSoundTable* sounds = GetSoundTable()) sounds->PlaySound(id);
}

void PlayMusic(const TString& id, bool loop) {
  if (TMusicTable* music = GetMusicTable()) music->Play(id, loop);
}

const TTokenDefinition* TokenAt(int32_t index) {
  const TTokenTable* tokens = GetTokenTable();
  return tokens != nullptr ? tokens->At(index) : nullptr;
}

const TUpgradeDefinition* FindUpgrade(const TString& id) {
  const TUpgradeTable* upgrades = GetUpgradeTable();
  return upgrades != nullptr ? upgrades->Find(id) : nullptr;
}

// Valid kinds index levelTally, planComponents and the name tables: 0 up to kComponentCount - 1.
bool IsComponentKind(int32_t kind) { return kind >= 0 && kind < kComponentCount; }

// The corner of the screen across from a point: a small popup placed there
// keeps clear of it and of its neighbour on the board.
int32_t AwayFrom(TPoint point) {
  // For example, a point in the left and lower half gives kPopupAlignRight | kPopupAlignTop.
  const bool left = point.x < TPopupManager::kScreenWidth / 2;
  const bool top = point.y < TPopupManager::kScreenHeight / 2;
  return (left ? kPopupAlignRight : kPopupAlignLeft) | (top ? kPopupAlignBottom : kPopupAlignTop);
}

// The hiscore mode the level's score is filed under: the mode it was played
// in.
int32_t ModePlayed(bool relaxed) { return relaxed ? TGameSession::kRelaxedMode : TGameSession::kSchemingMode; }

}  // namespace

TGamescreen* CastToGamescreen(TWindow* window) { return RE50::WindowCast<TGamescreen>(window); }

TGamescreen::TGamescreen() {
  // The level result starts cleared for each new level screen.
  RegisterLuaFunctions();
  LevelResult().Reset();
}

// The sparkles in both the flying and the free lists are owned here.
TGamescreen::~TGamescreen() { DeleteSparkles(); }

void TGamescreen::RegisterLuaFunctions() {
  lua_State* L = RootLuaState("SendGameMsg");
  // Without the root Lua state the script functions simply stay unbound.
  if (L == nullptr) return;
  RE50::BindWindowMember(L, "ProcessLevelExit", this, &TGamescreen::LuaProcessLevelExit);
  RE50::BindWindowMember(L, "ResetCursor", this, &TGamescreen::LuaResetCursor);
  RE50::BindWindowMember(L, "StopSounds", this, &TGamescreen::LuaStopSounds);
  RE50::BindWindowMember(L, "SendGameMsg", this, &TGamescreen::LuaSendGameMsg);
  RE50::BindWindowMember(L, "LevelExitScreen", this, &TGamescreen::LuaLevelExitScreen);
}

uint32_t TGamescreen::ClockNow() {
  RE50::TAnimTask* task = GetAnimTask();
  // 0 without a task or clock, which makes every elapsed time 0 and the level clock stand still.
  return task != nullptr && task->GetClock() ? task->GetClock()->GetTime() : 0;
}

void TGamescreen::Send(TWindow* window, const char* text, int32_t value, int32_t value2, const TString& text2) {
  // The null check lets callers pass a neighbour that was never found or has been removed.
  if (window != nullptr) SendGeneralMsg(window, text, value, value2, text2);
}

// --- level start ---

void TGamescreen::Init(const RE50::TWindowStyle& style) {
  // Everything from a previous Init is dropped; DeleteSparkles must run while the old sparkle root
  // still exists, since it takes each sprite off that root before the new root replaces it.
  level.reset();
  DeleteSparkles();
  sparkleRoot = std::make_shared<RE50::TSprite>(0);
  StartAnimation(kTickMs, RE50::TAnimTask::kPeriodRestart);
  lastClock = 0;
  clockStarted = false;
  tilesCleared = false;
  alarmShown = false;
  alarmSounding = false;
  relaxed = false;
  ended = false;
  lost = false;
  tips = TLevelTips();

  TGameSession* session = GetGameSession();
  const TString levelName = session != nullptr ? session->GetCurrentLevel() : TString();
  if (const TLevelTable* levels = GetLevelTable()) level = levels->GetLevel(levelName);
  // Without a level only the window itself is set up: no background, music or slots, and
  // PostChildrenInit and OnTaskAnimate do nothing further.
  if (level == nullptr) {
    RE50::LogWrite(TString::Format("ERROR: level screen: the level table has no level '%s'; nothing is built",
                                   levelName.CStr()));
  } else {
    auto* background = new RE50::TImage();
    AddChild(background);
    background->SetTexture(RE50::TTexture::Get(level->bg), 1.0f);
    PlayLevelMusic();
  }
  // relaxed must be known before FillSlots, which hands it to the slot filler.
  relaxed = PlaysRelaxed();
  FillSlots();

  // Position and size come from the style, 800 by 600 at the origin by default.
  const int32_t x = static_cast<int32_t>(style.GetNumber("x", 0));
  const int32_t y = static_cast<int32_t>(style.GetNumber("y", 0));
  const int32_t w = static_cast<int32_t>(style.GetNumber("w", 800));
  const int32_t h = static_cast<int32_t>(style.GetNumber("h", 600));
  SetPosition(x, y);
  SetSize(w, h);
  TWindow::Init(style);
}

void TGamescreen::PlayLevelMusic() {
  const TMusicTable* music = GetMusicTable();
  TString id = "PLAYLEVEL";
  // Three choices in turn: the level's own music id if the table has it, else "PLAYLEVEL-<level
  // name>" (for a level named cave, "PLAYLEVEL-cave"), else plain "PLAYLEVEL"; the music always
  // loops.
  if (music != nullptr && level->music.NotEmpty() && music->HasId(level->music)) {
    id = level->music;
  } else if (const TString named = TString::Format("PLAYLEVEL-%s", level->name.CStr());
             music != nullptr && music->HasId(named)) {
    id = named;
  }
  PlayMusic(id, true);
}

void TGamescreen::FillSlots() {
  // The slots are cleared first, so a missing level leaves none; each upgrade name the table lacks
  // is logged.
  charges.Clear();
  if (level == nullptr) return;
  charges.Fill(level->upgradeNames, GetUpgradeTable(), relaxed, [this](const TString& name) {
    RE50::LogWrite(TString::Format("ERROR: level '%s' names the upgrade '%s', which the upgrade table lacks",
                                   level->name.CStr(), name.CStr()));
  });
}

void TGamescreen::PostChildrenInit(const RE50::TWindowStyle& style) {
  // The base runs first so the script's children, and with them the neighbours, exist.
  TWindow::PostChildrenInit(style);
  if (level == nullptr) return;
  ResetLevelState();
  ResetCursor();
  // The level starts from the plan's kept score, or 0 without a plan.
  score = 0;
  TPlanDefinition* plan = CurrentPlan();
  if (plan != nullptr) score = plan->GetScore();
  // The level table refuses times past 32-bit milliseconds; the product is
  // formed in 64 bits all the same, so no level can make it wrap.
  timeLimit = timeLeft =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{level->time} * 1000, INT32_MIN, INT32_MAX));
  // A level time of 90 s gives 90000 ms as both limit and time left; no freeze or still time
  // carries over.
  freezeLeft = 0;
  stillTime = 0;
  if (RE50::TAnimTask* task = GetAnimTask(); task != nullptr && task->GetClock()) {
    // Sparkle effects stand still with the level when a dialog covers it.
    if (TFxSpriteAnimTask* fxTask = GetFxAnimTask()) fxTask->UseClock(task->GetClock());
  }
  // WarmUpSparkles makes these ahead of need, kWarmUpPerStep per tick.
  warmUpLeft = kSparkleKinds * kWarmUpPerKind;
  FindNeighbours();
  if (topBar != nullptr) {
    for (int32_t kind = 0; kind < kComponentCount; ++kind) {
      // planComponents holds the plan's counts from before the level; a won level adds levelTally
      // to them.
      planComponents[static_cast<size_t>(kind)] = plan != nullptr ? plan->GetComponentCount(kind) : 0;
    }
    SetComponentDisplay();
    ShowPlayMode();
    Send(topBar, "show-tiles", 1);
  }
  const TPlayerData* player = GetPlayerData();
  Send(topBar, "set-lives", player != nullptr ? player->GetLives() : 0);
  if (board != nullptr) {
    board->BuildBoard(*level);
    Send(board, "gb-entry-animation");
  }
  RefreshHud();
  if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) manager->SetFocus(this);
  if (RE50::TModalWindow* modal = GetModalParent()) modal->SetFocusChild(this);
}

void TGamescreen::ResetLevelState() {
  // boardCheck 0 restarts the idle checks of StepBoard from the first one.
  timeLeft = timeLimit = freezeLeft = stillTime = boardCheck = 0;
  DeleteSparkles();
}

void TGamescreen::DeleteSparkles() {
  // Both lists of each kind are emptied; each sprite leaves the root first so the root keeps no
  // pointer to a deleted sparkle.
  for (auto* pools : {&activeSparkles, &freeSparkles}) {
    for (TSparkleList& list : *pools) {
      for (TGameSparkle* sparkle : list) {
        if (sparkleRoot && sparkle->GetSprite()) sparkleRoot->RemoveChild(sparkle->GetSprite());
        delete sparkle;
      }
      list.clear();
    }
  }
}

void TGamescreen::FindNeighbours() {
  // The neighbours are siblings under the parent, found by name; without a parent the screen
  // searches its own children.
  TWindow* around = GetParent() != nullptr ? GetParent() : this;
  host = CastToAnimSprite(around->FindChild("vxm"));
  upgradeEffects = CastToUpgradeEffects(around->FindChild("upgradeeffects"));
  // Found by its widget type, which TWidget sets as its name after its children exist.
  topBar = RE50::WindowCast<TWidgetTopBar>(around->FindChild("TOPBARWIDGET"));
  inventoryBar = RE50::WindowCast<TInventoryBar>(around->FindChild("INVENTORYBAR"));
  board = RE50::WindowCast<TGameboard>(around->FindChild("gameboard"));
  if (host == nullptr) {
    RE50::LogWrite("Level screen: no host character \"vxm\"; the level plays without its reactions");
  }
}

void TGamescreen::ShowPlayMode() {
  Send(topBar, "show-time", relaxed ? 0 : 1);
  Send(topBar, "show-lives", relaxed ? 0 : 1);
}

void TGamescreen::RefreshHud() {
  SetScoreDisplay();
  SetComponentDisplay();
  UpdateInventory(true);
  SetTilesDisplay(-1);
}

void TGamescreen::RemoveChild(TWindow* child) {
  // A neighbour may sit anywhere below; any removal re-checks them all.
  auto below = [&](const TWindow* window) { return IsWindowWithin(window, child); };
  if (below(topBar)) topBar = nullptr;
  if (below(board)) board = nullptr;
  if (below(inventoryBar)) inventoryBar = nullptr;
  if (below(host)) host = nullptr;
  if (below(upgradeEffects)) upgradeEffects = nullptr;
  TWindow::RemoveChild(child);
}

// --- drawing ---

void TGamescreen::PostDraw() {
  if (!sparkleRoot) return;
  RE50::T2dDrawScope scope;
  const RE50::TDrawSpec neutral;
  sparkleRoot->Draw(neutral, -1);
}

// --- the level step ---

bool TGamescreen::OnTaskAnimate() {
  const uint32_t now = ClockNow();
  // The first tick only takes the clock's time, so its elapsed time is 0.
  if (!clockStarted) {
    clockStarted = true;
    lastClock = now;
  }
  // Unsigned subtraction gives the right difference even when the clock value wraps.
  const uint32_t elapsed = now - lastClock;
  lastClock = now;
  if (level == nullptr) return true;
  if (ended) {
    // After its end the level only lets its sparkles fly out.
    UpdateSparkles(elapsed);
    return true;
  }

  if (host != nullptr) {
    // Idle time grows only while the host plays its default animation; any other animation sets it
    // back to 0.
    idleTime = host->IsPlayingDefault() ? idleTime + elapsed : 0;
    if (idleTime > kIdleMs) {
      host->QueueAnimation(kIdleAnimations[std::rand() % 5]);
      idleTime = 0;
    }
  }
  // Order matters: clock and alarm first, then sparkles, then the board, which may end the level
  // as won.
  StepClock(elapsed);
  UpdateSparkles(elapsed);
  WarmUpSparkles();
  if (board != nullptr) StepBoard(elapsed);
  // A win found by StepBoard stops the step here, so no time is sent and no time-out checked.
  if (ended) return true;
  tips.Step(static_cast<int32_t>(elapsed));
  Send(topBar, "set-time", timeLeft, timeLimit);
  // In relaxed play the time never runs down, but a level with no time starts at 0 and ends on its
  // first tick.
  if (timeLeft <= 0) {
    // No tip: the level-end dialog that follows says the clock ran out.
    PlaySound("OUT-OF-TIME");
    EndLevelFailed(false);
  }
  return true;
}

void TGamescreen::StepClock(uint32_t elapsed) {
  int32_t counted = static_cast<int32_t>(elapsed);
  // A freeze uses up the elapsed time first: with 10 ms of freeze left and 16 ms elapsed, 6 ms
  // count against the clock, and the board, bar and overlay are told the freeze is over.
  if (freezeLeft > 0) {
    if (freezeLeft > counted) {
      freezeLeft -= counted;
      counted = 0;
    } else {
      counted -= freezeLeft;
      freezeLeft = 0;
      SendGeneralMsg(board, "freeze-off");
      SendGeneralMsg(topBar, "time-freeze", 0);
      Send(upgradeEffects, "ue-end");
    }
  }
  // While the upgrade overlay is busy the clock stands still.
  if (upgradeEffects != nullptr && upgradeEffects->IsBusy()) counted = 0;
  StepAlarm();
  // The time stops at 0 and does not run in relaxed play or once tilesCleared is set.
  if (timeLeft > 0 && !tilesCleared && !relaxed) timeLeft = std::max(0, timeLeft - counted);
}

void TGamescreen::StepAlarm() {
  // The tip and the host's anger come once for each fall to kAlarmMs or below; the alarm loop
  // starts again if StopSounds silenced it while the time is still low.
  if (timeLeft <= kAlarmMs) {
    if (!alarmShown) {
      tips.AskNow("timealmostup");
      React("mad");
      alarmShown = true;
    }
    if (!alarmSounding) {
      PlaySound("TIME-ALMOST-UP");
      if (TSoundTable* sounds = GetSoundTable()) sounds->Play("TIME-ALMOST-UP-LOOP", true);
      alarmSounding = true;
    }
  } else if (alarmShown) {
    alarmShown = false;
    StopSounds();
  }
}

void TGamescreen::StepBoard(uint32_t elapsed) {
  const int32_t status = board->Board().GetStatus();
  // While status bit 0 is set the still time does not grow, and any already counted is reset with
  // the hint and checks; only while it is clear does stillTime grow.
  if ((status & 1) != 0) {
    if (stillTime > 0) ResetIdle();
  } else {
    stillTime += static_cast<int32_t>(elapsed);
  }
  // The first still tick checks once: status bit 1 clear wins the level, else a board with no
  // possible move is shuffled.
  if (stillTime > 0 && boardCheck == 0) {
    boardCheck = 1;
    if ((status & 2) == 0) {
      EndLevelWon();
      return;
    }
    if (!board->Board().HasPossibleMove()) Jumble();
  }
  // boardCheck 2 keeps the hint from being sent again until ResetIdle sets it back to 0.
  if (boardCheck == 1 && stillTime > kHintMs) {
    boardCheck = 2;
    SendGeneralMsg(board, "set-hint", 1);
    // Said as the glow starts or not at all (a player who has not moved
    // yet is still reading the level's tips), and kept clear of the
    // glowing tokens.
    TBoardModel& model = board->Board();
    tips.AskNow("firsthint", AwayFrom(model.ScreenPosition(model.HintSlot())));
  }
}

void TGamescreen::UpdateSparkles(uint32_t elapsed) {
  for (int32_t kind = 0; kind < kSparkleKinds; ++kind) {
    TSparkleList& flying = activeSparkles[static_cast<size_t>(kind)];
    TSparkleList& pool = freeSparkles[static_cast<size_t>(kind)];
    // A sparkle that stops moving is deactivated; once it no longer runs it leaves the root and
    // the flying list, is primed again by Start, and goes to the free pool while that holds no
    // more than kPoolKeep, else is deleted.
    for (auto it = flying.begin(); it != flying.end();) {
      TGameSparkle* sparkle = *it;
      sparkle->Update(elapsed);
      if (!sparkle->IsMoving() && sparkle->IsActive()) sparkle->Deactivate();
      if (sparkle->IsRunning()) {
        ++it;
        continue;
      }
      if (sparkle->GetSprite()) sparkleRoot->RemoveChild(sparkle->GetSprite());
      sparkle->Start(kind);
      if (pool.size() <= kPoolKeep) {
        pool.push_back(sparkle);
      } else {
        delete sparkle;
      }
      it = flying.erase(it);
    }
  }
}

void TGamescreen::WarmUpSparkles() {
  // The kinds in turn, so that each has a few early.
  for (int32_t made = 0; made < kWarmUpPerStep && warmUpLeft > 0; ++made) {
    --warmUpLeft;
    // Counting down, warmUpLeft modulo kSparkleKinds cycles the kinds: with 3 kinds, 5, 4 and 3
    // give 2, 1 and 0.
    const size_t kind = static_cast<size_t>(warmUpLeft % kSparkleKinds);
    auto* sparkle = new TGameSparkle();
    sparkle->Start(static_cast<int32_t>(kind));
    if (sparkle->GetSprite()) {
      freeSparkles[kind].push_back(sparkle);
    } else {
      delete sparkle;
    }
  }
}

// --- the end of a level ---

void TGamescreen::Tell(const char* scriptText) {
  if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) manager->RunScriptOnWindow(this, scriptText);
}

void TGamescreen::EndLevelWon() {
  // ended makes the end run once; OnTaskAnimate then only moves sparkles.
  if (ended) return;
  ended = true;
  ResetCursor();
  StopSounds();
  TLevelResult& result = LevelResult();
  if (TPlanDefinition* plan = CurrentPlan()) {
    plan->SetScore(score);
    for (int32_t kind = 0; kind < kComponentCount; ++kind) {
      const size_t k = static_cast<size_t>(kind);
      // The plan keeps its pre-level counts plus this level's tally; the result records the tally
      // alone.
      plan->SetComponentCount(kind, levelTally[k] + planComponents[k]);
      result.collected[k] = levelTally[k];
    }
    const int32_t levels = plan->NumLevels();
    // A plan without levels keeps its next level at 0.
    plan->SetNextLevel(levels > 0 ? (plan->GetNextLevel() + 1) % levels : 0);
    if (TGameSession* session = GetGameSession()) session->LogHighScore(score, false, false, ModePlayed(relaxed));
  }
  if (TPlayerData* player = GetPlayerData()) {
    player->ClearLevelLosses();
    player->Save();
  }
  result.levelWon = true;
  result.gameOver = false;
  result.manualQuit = false;
  PlayMusic("GAME_WIN", false);
  Tell("SendGameMessage('levelwon');");
}

void TGamescreen::EndLevelFailed(bool manual) {
  if (ended) return;
  ended = true;
  StopSounds();
  PlayMusic("GAME_FAIL", false);
  TPlayerData* player = GetPlayerData();
  int32_t lives = player != nullptr ? player->GetLives() : 0;
  // Relaxed play shows no lives and takes none, even from a level that has
  // no time at all.
  const bool costsLife = !manual && !relaxed;
  if (costsLife) --lives;
  if (player != nullptr) player->SetLives(lives);
  TLevelResult& result = LevelResult();
  result.levelWon = false;
  result.manualQuit = manual;
  ResetCursor();
  // With 1 life a timed loss leaves 0 and ends the game: the player gets 3 lives, the plan's score
  // is logged and its progress cleared. A manual quit or relaxed play never ends the game.
  const bool gameOver = lives <= 0 && costsLife;
  if (gameOver) {
    // No tip: the level-end dialog that follows says the plan starts over.
    if (player != nullptr) player->SetLives(3);
    if (TPlanDefinition* plan = CurrentPlan()) {
      // The plan's score goes to the hiscores before its progress is gone.
      if (TGameSession* session = GetGameSession()) {
        session->LogHighScore(plan->GetScore(), false, false, ModePlayed(relaxed));
      }
      plan->ClearProgressKeepState();
    }
  }
  if (player != nullptr) player->Save();
  // The level-end dialog that follows speaks of the life lost (or of the
  // fresh lives of a game over) and says that components come home only
  // from a won level: the bar under it shows what the player keeps, the
  // counts the plan screen shows next.
  lost = true;
  Send(topBar, "set-lives", player != nullptr ? player->GetLives() : 0);
  SetScoreDisplay();
  SetComponentDisplay();
  result.gameOver = false;
  // Relaxed play always sends "gameover" with result.gameOver left false; a game over sends it
  // with the flag set; a timed loss adds a level loss; a manual quit names the plan screen when
  // result.quitToPlan is set.
  if (relaxed) {
    Tell("SendGameMessage('gameover');");
  } else if (gameOver) {
    result.gameOver = true;
    if (player != nullptr) player->ClearLevelLosses();
    Tell("SendGameMessage('gameover');");
  } else if (!manual) {
    if (player != nullptr) player->AddLevelLoss();
    Tell("SendGameMessage('lostlife');");
  } else {
    Tell(result.quitToPlan ? "SendGameMessage('manualquit-plan');" : "SendGameMessage('manualquit');");
  }
}

int32_t TGamescreen::KeptScore() {
  // Score and counts as the plan keeps them, which include this level's gains only after
  // EndLevelWon.
  const TPlanDefinition* plan = CurrentPlan();
  return plan != nullptr ? plan->GetScore() : 0;
}

int32_t TGamescreen::KeptComponent(int32_t kind) {
  const TPlanDefinition* plan = CurrentPlan();
  return plan != nullptr ? plan->GetComponentCount(kind) : 0;
}

void TGamescreen::Jumble() {
  if (upgradeEffects != nullptr) {
    // The overlay runs its "jumble" effect, and the clock stands still while it is busy.
    Send(upgradeEffects, "ue-start", 0, 0, "jumble");
  } else {
    // Without the overlay no "gs-ue-visible" comes back to ask for it.
    Send(board, "shuffle");
  }
  tips.AskNow("firstshuffle");
  PlaySound("SHUFFLE");
}

void TGamescreen::ResetIdle() {
  // Back to the first idle check, with the hint glow turned off.
  boardCheck = 0;
  stillTime = 0;
  SendGeneralMsg(board, "set-hint", 0);
}

void TGamescreen::StopSounds() {
  if (TSoundTable* sounds = GetSoundTable()) sounds->Stop("TIME-ALMOST-UP-LOOP");
  // Lets StepAlarm start the loop again while the time is still low.
  alarmSounding = false;
}

void TGamescreen::ResetCursor() { SendGeneralMsg(this, "gs-upgrade-off"); }

void TGamescreen::React(const char* animation) {
  // An animation asked for while the host plays something else is dropped, not queued.
  if (host != nullptr && host->IsPlayingDefault()) host->QueueAnimation(animation);
}

// --- tallies ---

void TGamescreen::OnScorePart(int32_t tokenIndex, int32_t points) {
  const TTokenDefinition* token = TokenAt(tokenIndex);
  if (token != nullptr && token->type == kTokenComponent) {
    TPopupManager* popups = GetPopupManager();
    // The first-match tip of the mode played is asked and the other mode's marked as seen, so
    // neither shows later in the other mode.
    if (relaxed) {
      tips.Ask("firstmatch-relax");
      if (popups != nullptr) popups->SetTipSeen("firstmatch", true);
    } else {
      tips.Ask("firstmatch");
      if (popups != nullptr) popups->SetTipSeen("firstmatch-relax", true);
    }
    tips.Ask(TString::Format("firstmatch-%s", token->name.CStr()));
    if (IsComponentKind(token->component)) {
      tips.Ask(TString::Format("firstmatch-component-%s", kComponentNames[static_cast<size_t>(token->component)]));
      // Points add to the tally of the token's component; a component kind out of range adds
      // nothing.
      levelTally[static_cast<size_t>(token->component)] += points;
    }
  }
  SetComponentDisplay();
}

void TGamescreen::OnComponentExploded(int32_t tokenIndex, int32_t amount) {
  const TTokenDefinition* token = TokenAt(tokenIndex);
  if (token != nullptr && token->type == kTokenComponent && IsComponentKind(token->component)) {
    tips.Ask("first-timebomb-explosion");
    int32_t& tally = levelTally[static_cast<size_t>(token->component)];
    // The tally never goes below 0: a tally of 3 with 5 exploded gives 0.
    tally = std::max(0, tally - amount);
  }
  SetComponentDisplay();
}

// --- sparkles ---

TGameSparkle* TGamescreen::GetSparkle(int32_t kind) {
  // A kind out of range, or no sparkle root, gives no sparkle.
  if (kind < 0 || kind >= kSparkleKinds || !sparkleRoot) return nullptr;
  TSparkleList& pool = freeSparkles[static_cast<size_t>(kind)];
  TGameSparkle* sparkle = nullptr;
  // A pooled sparkle is reused from the front and reset; only a new one needs Start.
  if (!pool.empty()) {
    sparkle = pool.front();
    pool.erase(pool.begin());
    sparkle->Reset();
  } else {
    sparkle = new TGameSparkle();
    sparkle->Start(kind);
  }
  if (sparkle->GetSprite()) {
    activeSparkles[static_cast<size_t>(kind)].push_back(sparkle);
    sparkle->GetSprite()->SetVisible(false);
    sparkleRoot->AddChild(sparkle->GetSprite(), false);
  } else {
    delete sparkle;
    return nullptr;
  }
  return sparkle;
}

void TGamescreen::LaunchSparkle(TPoint from, TPoint to, int32_t kind) {
  TGameSparkle* sparkle = GetSparkle(kind);
  if (sparkle == nullptr) return;
  sparkle->SetPosition(static_cast<float>(from.x), static_cast<float>(from.y));
  sparkle->SetStart(from);
  sparkle->SetEnd(to);
  sparkle->Launch();
}

void TGamescreen::SparkleToWindow(TPoint from, int32_t kind, const TString& name) {
  TWindow* around = GetParent() != nullptr ? GetParent() : this;
  // The target is found among the parent's children like the neighbours; the sparkle flies to its
  // top-left screen corner, and a missing target sends none.
  TWindow* target = around->FindChild(name);
  if (target == nullptr) return;
  const RE50::TRect rect = target->GetScreenRect();
  LaunchSparkle(from, TPoint(rect.left, rect.top), kind);
}

bool TGamescreen::SparkleTarget(int32_t tokenIndex, int32_t& kind, TString& target) const {
  const TTokenDefinition* token = TokenAt(tokenIndex);
  if (token == nullptr) return false;
  if (token->type == kTokenComponent) {
    static constexpr const char* kTargets[kComponentCount] = {"sparkle-chemical", "sparkle-monster",
                                                              "sparkle-machine", "sparkle-coins"};
    // Component kinds 0 to 3 fly to the chemical, monster, machine and coins windows as sparkle
    // kinds 3, 2, 1 and 4.
    static constexpr int32_t kKinds[kComponentCount] = {3, 2, 1, 4};
    if (!IsComponentKind(token->component)) return false;
    kind = kKinds[token->component];
    target = kTargets[token->component];
    return true;
  }
  if (token->type == kTokenCharge) {
    const int32_t slot = UpgradeSlotOf(token->chargetype);
    if (slot < 0) return false;
    kind = 0;
    // A charge flies as kind 0 to its inventory slot, "sparkle-inv-2" for slot 2; an upgrade with
    // no slot has no target.
    target = TString::Format("sparkle-inv-%i", slot);
    return true;
  }
  return false;
}

int32_t TGamescreen::UpgradeSlotOf(const TString& name) const { return charges.SlotOf(name); }

void TGamescreen::ShowTutorialTips() {
  tips.Opening("gamescreen");
  if (level == nullptr) return;
  for (const TString& name : level->upgradeNames) {
    const TUpgradeDefinition* upgrade = FindUpgrade(name);
    // Upgrades marked nonrelax give no tip in relaxed play.
    if (upgrade != nullptr && upgrade->nonrelax && relaxed) continue;
    tips.Opening(TString::Format("upgradetip-%s", name.CStr()));
  }
  // Only what the player can see: a kind the level may deal but the board
  // does not hold yet keeps its tip for a level that opens with it.
  const TTokenTable* tokens = GetTokenTable();
  for (const TString& name : level->tokenNames) {
    const int32_t kind = tokens != nullptr ? tokens->IndexOf(name) : -1;
    if (board != nullptr && kind >= 0 && board->Board().HoldsKind(kind)) {
      tips.Opening(TString::Format("tokentip-%s", name.CStr()));
    }
  }
  if (board != nullptr && board->Board().HasFrozenTokens()) tips.Opening("firsticetoken");
}

// --- Lua ---

void TGamescreen::LuaProcessLevelExit() {}

void TGamescreen::LuaSendGameMsg(TString name, TString text) {
  // Both numbers are 0, and the message goes to this screen itself.
  TGeneralMsg* message = CreateGeneralMsg(name, 0, 0, text);
  DeliverMessage(this, message);
}

TString TGamescreen::LuaLevelExitScreen() {
  // The plan screen would show a plan that does not exist.
  if (CurrentPlan() == nullptr) return kMapScreen;
  if (RE50::FileExists(kPlanScreen)) return kPlanScreen;
  RE50::LogWrite(TString::Format("Level screen: %s is missing; the level returns to %s", kPlanScreen, kMapScreen));
  return kMapScreen;
}
