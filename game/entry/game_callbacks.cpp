#include "game/entry/game_callbacks.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include "core/engine/engine.h"
#include "core/services/engine_services.h"
#include "core/services/service_host.h"
#include "core/ui/lua_console.h"
#include "core/ui/modal_window.h"
#include "core/ui/string_table.h"
#include "core/gamestate/game_state.h"
#include "core/platform/event.h"
#include "core/platform/key_codes.h"
#include "core/settings/settings.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/root_lua_state.h"
#include "game/audio/sound_table.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/entry/window_types.h"
#include "game/hud/custom_cursor.h"
#include "game/menus/options_window.h"
#include "game/movie/movie_player.h"
#include "game/popup/popup_manager.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"

using RE50::TString;

namespace {

// The developer's Lua console, alive for the whole process: it outlives the
// engine's windows, which it only reaches while they exist.
RE50::TLuaConsole gLuaConsole;

constexpr int32_t kKeyFullScreen = 'F';
constexpr int32_t kKeyLetterbox = 'L';

RE50::TWindowManager* Manager() {
  return RE50::GetWindowManager(RE50::GetEngine());
}

RE50::TWindowScript* RootScript() {
  RE50::TWindowManager* manager = Manager();
  return manager != nullptr ? manager->GetScript() : nullptr;
}

TString State(const char* key) {
  RE50::TGameState* state = RE50::TGameState::Instance();
  return state != nullptr ? state->GetState(key) : TString();
}

void SetState(const char* key, const char* value) {
  if (RE50::TGameState* state = RE50::TGameState::Instance()) {
    state->SetState(key, value);
  }
}

// A screen showing the display's switches (the options) shows them anew.
void ShowDisplayState() {
  if (RE50::TWindowManager* manager = Manager()) {
    for (RE50::TModalWindow* modal : manager->ModalStack()) {
      if (auto* options = RE50::WindowCast<TOptions>(modal != nullptr ? modal->FindChild("options") : nullptr)) {
        options->ShowDisplayState();
      }
    }
  }
}

bool OnTitle() {
  RE50::TWindowManager* manager = Manager();
  RE50::TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
  return top != nullptr && top->FindChild("mainmenu") != nullptr;
}

// Escape does one thing: it closes the dialog on top (the windows press its
// cancel button with the Escape character that follows), else it leaves full
// screen, else on the title it asks before quitting. Whatever it did, the
// character does nothing more.
bool HandleEscape(TGameSession& session) {
  RE50::TWindowManager* manager = Manager();
  RE50::TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
  if (top != nullptr && top->FindCancelButton() != nullptr) {
    return false;
  }
  RE50::SetSwallowNextChar(true);
  if (session.IsFullScreen()) {
    session.ToggleFullScreen();
    ShowDisplayState();
  } else if (OnTitle()) {
    if (RE50::TWindowScript* script = RootScript()) {
      script->DoLuaString("ReadFile(\"scripts/ask.lua\") if AskToQuit() then QuitGame() end");
    }
  }
  return true;
}

// The pause dialog the Pause key opened ("" for none): the key's second
// press closes only its own, never one that losing the focus opened.
TString gTimePauseDialog;

// Whether the Pause key held the game's time over a level's pause dialog
// that was already up: the dialog said a click goes on, which the key's
// pause does not let through, so it says the key's words until the key.
bool gTimePauseReworded = false;

// The game's time stands still (the Pause key) or goes on: the screen says
// so with the pause dialog of a level in play, else the small one. A pause
// dialog already up (the focus went earlier, or the level's own pause
// button) says it already, in the key's words while the key holds.
void ShowTimePause(bool held) {
  RE50::TWindowManager* manager = Manager();
  RE50::TWindowScript* script = RootScript();
  if (manager == nullptr || script == nullptr) {
    return;
  }
  if (!held && gTimePauseReworded) {
    gTimePauseReworded = false;
    SetState("pausekey", "");
    script->DoLuaString("ShowPauseWords()");
    return;
  }
  if (held == gTimePauseDialog.NotEmpty()) {
    return;
  }
  const bool inLevel = State("gamemode") == TString("ingame");
  if (held) {
    const TString shown = State(inLevel ? "pause" : "smallpause");
    if (shown.NotEmpty() && shown != TString("0")) {
      if (inLevel) {
        gTimePauseReworded = true;
        SetState("pausekey", "1");
        script->DoLuaString("ShowPauseWords()");
      }
      return;
    }
    // The level's dialog asks for the key, not a click, to go on.
    SetState("pausekey", "1");
    gTimePauseDialog = inLevel ? "scripts/pause.lua" : "scripts/smallpause.lua";
    script->DoLuaString(TString::Format("DoModal(\"%s\");", gTimePauseDialog.CStr()).CStr());
    return;
  }
  SetState("pausekey", "");
  SetState(gTimePauseDialog == TString("scripts/pause.lua") ? "pause" : "smallpause", "");
  manager->DoPopModal(gTimePauseDialog);
  gTimePauseDialog = TString();
}

// The global keys; true when the key was one of them and is used up.
bool HandleGameKey(int32_t key) {
  if (key == RE50::kKeyPause) {
    ShowTimePause(RE50::IsEngineTimeHeld(RE50::TTimeHold::PauseKey));
    return true;
  }
  TGameSession* session = GetGameSession();
  if (session == nullptr) {
    return false;
  }
  if (State("blockfullscreen") != TString("1")) {
    if (key == kKeyFullScreen) {
      session->ToggleFullScreen();
      ShowDisplayState();
      return true;
    }
    if (key == kKeyLetterbox) {
      if (session->IsFullScreen()) {
        session->ToggleLetterbox();
        ShowDisplayState();
      }
      return true;
    }
  }
  if (key == RE50::kKeyEscape) {
    return HandleEscape(*session);
  }
  return false;
}

// Losing the window pauses: the full pause dialog during play, else the
// small one. Coming back closes only the small one; the player leaves the
// full pause dialog himself.
void HandleActivation(bool active) {
  gAppActive = active;
  if (!active) {
    ++gInterruptCount;
  }
  // The Pause key's dialog already shows the pause, and stays until the key.
  if (gTimePauseDialog.NotEmpty()) {
    return;
  }
  const TString pause = State("pause");
  const TString smallPause = State("smallpause");
  const TString mode = State("gamemode");
  if ((pause.IsEmpty() || pause == TString("0")) && !active) {
    if (RE50::TWindowScript* script = RootScript()) {
      script->DoLuaString(mode == TString("ingame") ? "DoModal(\"scripts/pause.lua\");"
                                                     : "DoModal(\"scripts/smallpause.lua\");");
    }
  } else if (smallPause.NotEmpty()) {
    SetState("smallpause", "");
    SetState("pause", "");
    if (RE50::TWindowManager* manager = Manager()) {
      manager->DoPopModal("scripts/smallpause.lua");
    }
  }
}

// Lua QuitGame(): ends the program after this frame (the quit confirmation's
// answer).
int LuaQuitGame(lua_State* /*L*/) {
  RE50::PostQuit(0);
  return 0;
}

// Lua PlayMusic(id): the music of that id, kept when it already plays.
// The title screen's own class will start its music itself.
int LuaPlayMusic(lua_State* L) {
  const char* id = luaL_checkstring(L, 1);
  if (TMusicTable* music = GetMusicTable()) {
    music->Play(id, true);
  }
  return 0;
}

// Lua GetCurrentUserName(): the chosen player's name, "" for none.
int LuaGetCurrentUserName(lua_State* L) {
  TGameSession* session = GetGameSession();
  const TString name = session != nullptr ? session->GetCurrentUserName() : TString();
  lua_pushstring(L, name.CStr());
  return 1;
}

// Lua ScreenShows(name): whether a window of that name is in any modal
// window of the stack (the screen under a pause or popup dialog counts).
int LuaScreenShows(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  bool shows = false;
  if (RE50::TWindowManager* manager = Manager()) {
    for (RE50::TModalWindow* modal : manager->ModalStack()) {
      shows = shows || (modal != nullptr && modal->FindChild(name) != nullptr);
    }
  }
  lua_pushboolean(L, shows ? 1 : 0);
  return 1;
}

// The entry's own functions for the first screens, until the title screen's
// class exists.
void BindEntryLua() {
  lua_State* L = RootLuaState("QuitGame");
  if (L == nullptr) {
    return;
  }
  lua_pushcfunction(L, &LuaQuitGame);
  lua_setglobal(L, "QuitGame");
  lua_pushcfunction(L, &LuaPlayMusic);
  lua_setglobal(L, "PlayMusic");
  lua_pushcfunction(L, &LuaGetCurrentUserName);
  lua_setglobal(L, "GetCurrentUserName");
  lua_pushcfunction(L, &LuaScreenShows);
  lua_setglobal(L, "ScreenShows");
}

void LoadDataFiles() {
  TSoundTable::Load("data/sounddata.xml");
  TMusicTable::Load("data/musicdata.xml");
  TPopupManager::Load("data/popupdata.xml");
  TTokenTable::Load("data/tokens.xml");
  // Reading a player's data fills the plans' progress: the plans come first.
  TPlanTable::Load("data/plandata.xml", RE50::GetStringTable());
  TUpgradeTable::Load("data/upgradedata.xml");
  TLevelTable::Create("data/leveldata.xml");
}

}  // namespace

bool OnGameInit(const char* /*commandLine*/) {
  if (RE50::TStringTable* strings = RE50::GetStringTable()) {
    RE50::SetConfig("windowtitle", strings->Format("windowtitle", "", "", "", "", ""));
  }
  SetupSessionMetrics();
  CreatePlayerData();
  TGameSession* session = CreateGameSession();
  session->ApplyDisplaySettings();
  if (RE50::TWindowManager* manager = Manager()) {
    RegisterGameWindowTypes(*manager);
  }
  BindEntryLua();
  CreateMoviePlayer();
  LoadDataFiles();
  GetPlayerData()->Load();
  if (RE50::TWindowScript* script = RootScript()) {
    script->RunFile("scripts/mainloop.lua");
  }
  gLuaConsole.OpenLuaConsoleWindow(600, 450);
  return true;
}

void OnGameShutdown() {
  gTimePauseDialog = TString();
  gTimePauseReworded = false;
  DestroyUpgradeTable();
  DestroyTokenTable();
  DestroyPlanTable();
  DestroyLevelTable();
  DestroySoundTable();
  DestroyMusicTable();
  DestroyMoviePlayer();
  DestroyPopupManager();
  DestroyPlayerData();
  DestroyGameSession();
}

void SetupSessionMetrics() {
  RE50::TGameState* state = RE50::TGameState::Instance();
  if (state == nullptr) {
    return;
  }
  state->SetStateInt("SessionTime", 1);
  state->SetState("begin-session", "SessionData");
  state->SetState("add-value", RE50::GetConfig("version", ""));
  state->SetState("add-timer", "SessionTime");
  state->SetState("add-state", "LastGameHiScore");
  state->SetState("add-state", "HighestRevevLevel");
  state->SetState("end-session", "SessionData");
  state->SetState("blockfullscreen", "0");
  state->SetState("PlayTime", "1");
}

bool OnSystemEvent(RE50::TEvent* event) {
  if (event == nullptr) {
    return true;
  }
  switch (event->type) {
    case RE50::kEventKeyDown:
      if (HandleGameKey(event->code)) {
        return true;
      }
      break;
    case RE50::kEventClose:
      if (RE50::TWindowScript* script = RootScript()) {
        script->RunFile("scripts/quitverify.lua");
      }
      break;
    case RE50::kEventFullscreen:
      if (TGameSession* session = GetGameSession()) {
        session->SaveFullScreen();
      }
      ShowDisplayState();
      break;
    case RE50::kEventActivate:
      HandleActivation(event->code != 0);
      break;
    default:
      break;
  }
  if (gLuaConsole.HandleEvent(*event)) {
    return true;
  }
  if (RE50::TWindowManager* manager = Manager()) {
    manager->HandleEvent(*event);
  }
  return true;
}

void OnGameUpdate(float elapsedSeconds) {
  if (RE50::TWindowManager* manager = Manager()) {
    manager->Update(elapsedSeconds);
  }
  if (TMoviePlayer* movies = GetMoviePlayer()) {
    movies->Update();
  }
  if (TPopupManager* popups = GetPopupManager()) {
    // A save that failed (a full disk) is told as soon as it happens, over
    // whatever is on screen, and the game goes on.
    if (TGameSession* session = GetGameSession()) {
      popups->ShowStoreNotice(session->TakeSaveFailureNotice());
    }
    popups->Update();
  }
  if (TSoundTable* sounds = GetSoundTable()) {
    sounds->Update();
  }
  if (TCustomCursor* cursor = GetCustomCursor()) {
    cursor->UpdateCursor();
  }
}

void OnGameDraw() {
  if (RE50::TWindowManager* manager = Manager()) {
    manager->Draw();
  }
}
