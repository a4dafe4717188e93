#include "game/menus/main_menu.h"

#include <lua5.1/lua.h>

#include "core/engine/engine.h"
#include "core/gamestate/game_state.h"
#include "core/lua/script.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/root_lua_state.h"
#include "game/hud/custom_cursor.h"
#include "game/hud/perc_image.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"

using RE50::TString;

namespace {

constexpr const char* kTitleMusic = "TITLE";

void HideAndDisable(RE50::TWindow* window) {
  if (window != nullptr) {
    window->SetEnabled(false);
    window->SetVisible(false);
  }
}

// The laid-out text stands on one line within its window's width.
bool FitsOneLine(const RE50::TText& text) {
  const RE50::TRichText* rich = text.GetRichText();
  if (rich == nullptr) {
    return true;
  }
  RE50::TRect bounds;
  text.GetTextBounds(bounds);
  return rich->LineCount() <= 1 && bounds.Width() <= text.GetWidth();
}

}  // namespace

TMainMenu::TMainMenu() {
  if (lua_State* L = RootLuaState("SetWelcomeName")) {
    RE50::BindWindowMember(L, "SetWelcomeName", this, &TMainMenu::SetWelcomeName);
    RE50::BindWindowMember(L, "ProcessStart", this, &TMainMenu::ProcessStart);
    RE50::BindWindowMember(L, "BlockKeyboard", this, &TMainMenu::BlockKeyboard);
  }
}

void TMainMenu::Init(const RE50::TWindowStyle& style) {
  lastTick = 0;
  titleDelay = 0;
  RE50::TWindow::Init(style);
  StartAnimation(kTickPeriodMs, RE50::TAnimTask::kPeriodRestart);
  MakeCursorOnce();
  if (TPopupManager* popups = GetPopupManager()) {
    // What happened to the player's saved games comes before any tip, on
    // the first title of the run only.
    if (TGameSession* session = GetGameSession()) {
      popups->ShowStoreNotice(session->TakeStorageNotice());
    }
    popups->ShowTip("mainscreen", false);
  }
  if (RE50::TModalWindow* modal = GetModalParent()) {
    modal->SetFocusChild(this);
  }
}

void TMainMenu::MakeCursorOnce() {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  if (GetCustomCursor() != nullptr || manager == nullptr) {
    return;
  }
  // The pointer outlives every menu: the window manager owns it as an
  // overlay until the end of the run.
  auto* cursor = new TCustomCursor();
  SetCustomCursor(cursor);
  manager->AddOverlayWindow(cursor);
  cursor->SetCursorImage("", RE50::TPoint(0, 0));
}

void TMainMenu::PostChildrenInit(const RE50::TWindowStyle& style) {
  SetWelcomeName();
  if (auto* image = RE50::WindowCast<TPercImage>(FindChild("someimage"))) {
    image->SetSourceRect(RE50::TRect(0, 0, 50, 50));
  }
  RE50::TWindow::PostChildrenInit(style);
}

void TMainMenu::SetWelcomeName() {
  TGameSession* session = GetGameSession();
  if (session == nullptr) {
    return;
  }
  if (session->GetNumUsers() == 0) {
    HideAndDisable(FindChild("namegroup"));
    HideAndDisable(FindChild("changeplayer"));
    return;
  }
  auto* welcome = RE50::WindowCast<RE50::TText>(FindChild("welcome"));
  RE50::TStringTable* strings = RE50::GetStringTable();
  if (welcome == nullptr || strings == nullptr) {
    return;
  }
  // The name is shown as typed: markup in it is never obeyed. A name too
  // long for the greeting's line would wrap out of sight: it is cut short,
  // with "..." after it, until the greeting fits.
  const TString name = session->GetCurrentUserName();
  for (int32_t kept = name.Length(); kept >= 0; --kept) {
    const TString shown = kept == name.Length() ? name : name.Substring(0, kept) + "...";
    welcome->SetText(strings->Format("welcome", RE50::EscapeRichText(shown)));
    if (FitsOneLine(*welcome)) {
      return;
    }
  }
}

void TMainMenu::ProcessStart(const TString& screen) {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  RE50::TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  lua_State* L = script != nullptr ? script->GetState() : nullptr;
  if (L == nullptr) {
    return;
  }
  lua_pushlstring(L, screen.CStr(), static_cast<size_t>(screen.ByteLength()));
  script->CallGlobal("SwapToModal", 1);
}

void TMainMenu::BlockKeyboard(const TString& value) {
  if (RE50::TGameState* state = RE50::TGameState::Instance()) {
    state->SetState("blockfullscreen", value);
  }
}

bool TMainMenu::OnTaskAnimate() {
  RE50::TModalWindow* modal = GetModalParent();
  if (modal == nullptr) {
    return true;
  }
  const uint32_t now = modal->GetClock()->GetTime();
  if (lastTick == 0) {
    lastTick = now;
  }
  titleDelay += now - lastTick;
  lastTick = now;
  if (titleDelay > kTitleDelayMs) {
    // Checked on every tick: music that replaced the title while the menu
    // is shown gives way to it again.
    TMusicTable* music = GetMusicTable();
    if (music != nullptr && music->GetCurrentId() != TString(kTitleMusic)) {
      music->Play(kTitleMusic, true);
    }
  }
  return true;
}

bool TMainMenu::OnKeyDown(int32_t /*key*/, int32_t /*modifiers*/) {
  return false;
}
