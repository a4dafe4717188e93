#include "game/entry/game_callbacks.h"

#include "core/engine/engine.h"
#include "core/gamestate/game_state.h"
#include "core/platform/event.h"
#include "core/platform/key_codes.h"
#include "core/settings/settings.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/sound_table.h"
#include "game/hud/custom_cursor.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"

using RE50::TString;

namespace {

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

// The global keys; true when the key was one of them and is used up.
bool HandleGameKey(int32_t key) {
  TGameSession* session = GetGameSession();
  if (session == nullptr) {
    return false;
  }
  if (State("blockfullscreen") != TString("1")) {
    if (key == kKeyFullScreen) {
      session->ToggleFullScreen();
      return true;
    }
    if (key == kKeyLetterbox) {
      if (session->IsFullScreen()) {
        session->ToggleLetterbox();
      }
      return true;
    }
  }
  if (key == RE50::kKeyEscape) {
    if (session->IsFullScreen()) {
      session->ToggleFullScreen();
    }
    return true;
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

}  // namespace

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
      break;
    case RE50::kEventActivate:
      HandleActivation(event->code != 0);
      break;
    default:
      break;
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
