/*
 * Drives the gallery's popup page. PreparePopupPage sets the game's default settings before the
 * engine starts. SetUpPopupPage needs the window manager's script; it creates the player data and
 * a session with at least one user, loads the gallery's popup definitions and registers two Lua
 * globals. Each frame, UpdatePopupPage steps the popup manager and then the sound table, and
 * TearDownPopupPage destroys what setup made in reverse order. RunPopupPageSteps advances a manual
 * timer 50 ms per frame, presses popup buttons with synthetic mouse events and prints the popup
 * and each level-end dialog.
 */
#include "tools/widget_gallery/popup_page.h"

#include <lua5.1/lua.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/engine/engine.h"
#include "core/services/manual_timer.h"
#include "core/ui/button.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/sound_table.h"
#include "game/data/player_data.h"
#include "game/levelend/level_end_dialog.h"
#include "game/levelend/level_result.h"
#include "game/popup/popup_manager.h"
#include "game/session/app_state.h"
#include "game/session/default_settings.h"
#include "game/session/game_session.h"
#include "game/ui/anim_sprite.h"

using namespace RE50;

namespace {

// Headless time: every frame is 50 ms.
std::unique_ptr<TManualTimer> gTimer;

TWindowManager* Manager() {
  return GetWindowManager(GetEngine());
}

// The level's result as the level screen would leave it: "won", "lost"
// (the fourth loss in a row), "quit" or "gameover".
void SetLevelEnd(const std::string& kind) {
  TLevelResult& result = LevelResult();
  // The reset and the cleared loss count keep one kind's flags and losses from carrying into the
  // next when RunPopupPageSteps sets all four in a row.
  result.Reset();
  TPlayerData* player = GetPlayerData();
  player->ClearLevelLosses();
  // "lost" leaves all three flags false, so only its loss count tells it apart from an unknown
  // kind, which adds no losses.
  result.levelWon = kind == "won";
  result.manualQuit = kind == "quit";
  result.gameOver = kind == "gameover";
  if (kind == "won") {
    result.collected = {120, 950, 340, 45};
  } else if (kind == "lost") {
    // Four losses for "lost", matching the dialog's fourth-loss case.
    for (int i = 0; i < 4; ++i) player->AddLevelLoss();
  } else if (kind == "quit") {
    player->AddLevelLoss();
  }
}

// Lua GalleryLevelEnd(kind): the result, then the game's level-end dialog.
int LuaGalleryLevelEnd(lua_State* L) {
  const char* kind = lua_tostring(L, 1);
  // A missing or non-string argument gives a null pointer here, and the call falls back to "won".
  SetLevelEnd(kind != nullptr ? kind : "won");
  return 0;
}

// Lua GalleryTipChain(): the chain's first tip, shown even when seen.
int LuaGalleryTipChain(lua_State*) {
  if (TPopupManager* popups = GetPopupManager()) {
    popups->ShowTip("gallery-a", true);
  }
  return 0;
}

// Each frame moves the manual timer by 50 ms and the window manager by 0.05 s, so both clocks
// agree. The timer is null outside RunPopupPageSteps, so the windowed page only updates.
void Frames(int count) {
  for (int i = 0; i < count; ++i) {
    if (gTimer) gTimer->Advance(50);
    Manager()->Update(0.05f);
    UpdatePopupPage();
    Manager()->Draw();
  }
}

void PrintPopup(const char* what) {
  TPopupManager* popups = GetPopupManager();
  const TPopupRequest* front = popups->Front();
  // Prints "(none)" when nothing is showing or the queue has no front request.
  std::printf("%s\n  popup: %s", what, popups->IsShowing() && front != nullptr ? front->msg.CStr() : "(none)");
  if (TWindow* popup = popups->GetPopupWindow()) {
    std::printf(" at %d,%d;", popup->GetRect().left, popup->GetRect().top);
    // Only the visible buttons among button-1 to button-3 are listed, with their labels.
    for (int32_t n = 1; n <= 3; ++n) {
      auto* button = WindowCast<TButton>(popup->FindChild(TString::Format("button-%d", n)));
      if (button != nullptr && (button->GetFlags() & kVisible) != 0) {
        std::printf(" [%s]", button->GetLabel().CStr());
      }
    }
    if (TAnimSprite* arrow = CastToAnimSprite(popups->GetDialog()->FindChild("arrow")); arrow && arrow->IsShown()) {
      std::printf(" arrow %s", arrow->GetDefaultAnimation().CStr());
    }
  }
  std::printf("\n");
}

// The popup's button n, pressed with the mouse after the fade-in.
void PressPopupButton(int32_t n) {
  // Eight frames (400 ms) let the popup fade in before the press. The sixteen frames afterwards
  // (800 ms) let it react.
  Frames(8);
  TWindow* popup = GetPopupManager()->GetPopupWindow();
  TWindow* button = popup != nullptr ? popup->FindChild(TString::Format("button-%d", n)) : nullptr;
  if (button == nullptr || (button->GetFlags() & kVisible) == 0) {
    std::printf("  no button %d\n", n);
    return;
  }
  const TRect rect = button->GetScreenRect();
  TEvent event;
  // Integer centre of the button, e.g. left 100 and right 201 give x 150.
  event.x = (rect.left + rect.right) / 2;
  event.y = (rect.top + rect.bottom) / 2;
  // The move comes first so the button sees the pointer over it before the press and release.
  for (const int32_t type : {kEventMouseMove, kEventLeftDown, kEventLeftUp}) {
    event.type = type;
    Manager()->HandleEvent(event);
  }
  Frames(16);
}

void PrintLevelEnd(const char* kind) {
  TModalWindow* top = Manager()->GetTopModal();
  auto* dialog = WindowCast<TLevelEndDialog>(top != nullptr ? top->FindChild("levelenddialog") : nullptr);
  if (dialog == nullptr) {
    std::printf("%s: no level-end dialog\n", kind);
    return;
  }
  auto text = [top](const char* name) {
    auto* window = WindowCast<TText>(top->FindChild(name));
    return window != nullptr && (window->GetFlags() & kVisible) != 0 ? std::string(window->GetText().CStr())
                                                                      : std::string("(hidden)");
  };
  std::printf("level end, %s\n  title: %s\n  text: %s\n  failed text: %s\n  mood: %s\n  relax offer: %s\n", kind,
              text("levelend-title").c_str(), text("levelend-text").c_str(), text("levelend-text-failed").c_str(),
              dialog->GetPendingMood().CStr(), GetPopupManager()->QueueSize() > 0 ? "queued" : "none");
}

}  // namespace

void PreparePopupPage() {
  SetDefaultSettings();
}

bool SetUpPopupPage() {
  TWindowManager* manager = Manager();
  TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  if (script == nullptr) {
    return false;
  }
  // The game's window types and sound table are the game pages' (set up
  // before every page).
  CreatePlayerData();
  TGameSession* session = CreateGameSession();
  // A user is created only when the session has none, so a saved user is reused.
  if (session->GetNumUsers() == 0) {
    session->CreateNewUser("Gallery");
  }
  // The gallery's own popup definitions (its tip chain) sit with its
  // pictures: "data" is the game's staged folder.
  TPopupManager::Load("gallery/popupdata.xml");
  lua_State* L = script->GetState();
  lua_pushcfunction(L, &LuaGalleryLevelEnd);
  lua_setglobal(L, "GalleryLevelEnd");
  lua_pushcfunction(L, &LuaGalleryTipChain);
  lua_setglobal(L, "GalleryTipChain");
  // Fails when the popup manager does not exist after loading.
  return GetPopupManager() != nullptr;
}

void UpdatePopupPage() {
  if (TPopupManager* popups = GetPopupManager()) {
    popups->Update();
  }
  if (TSoundTable* sounds = GetSoundTable()) {
    sounds->Update();
  }
}

// Destroys in the reverse of the creation order in SetUpPopupPage.
void TearDownPopupPage() {
  DestroyPopupManager();
  DestroyGameSession();
  DestroyPlayerData();
}

int RunPopupPageSteps() {
  // Made with the engine up, which counts its time from its start.
  gTimer = std::make_unique<TManualTimer>(1000);
  GetPopupManager()->ShowTip("gallery-a", true);
  Frames(2);
  PrintPopup("tip chain");
  // Buttons pressed in this order walk the tip chain, with the popup printed after each press.
  for (const int32_t n : {1, 1, 3, 2}) {
    PressPopupButton(n);
    PrintPopup(("button " + std::to_string(n)).c_str());
  }
  for (const char* kind : {"won", "lost", "quit", "gameover"}) {
    SetLevelEnd(kind);
    // Each kind gets a fresh modal that runs the level-end script. After 30 frames it is popped by
    // its id.
    TModalWindow* modal = new TModalWindow("levelend");
    Manager()->PushModal(modal);
    Manager()->RunScriptOnWindow(modal, "dofile('scripts/levelend.lua')");
    PrintLevelEnd(kind);
    if (GetPopupManager()->QueueSize() > 0) {
      Frames(10);
      PrintPopup("  the offer");
      PressPopupButton(1);
      Frames(2);
      std::printf("  relax mode after yes: %s\n", GetPlayerData()->IsRelaxed() ? "on" : "off");
      // Relax mode is switched back off so the next kind starts from the same state.
      GetPlayerData()->SetRelaxed(false);
    }
    Frames(30);
    Manager()->DoPopModal(modal->GetIdString());
    Frames(2);
  }
  // Without the timer, any later Frames call updates the window manager only.
  gTimer.reset();
  return 0;
}
