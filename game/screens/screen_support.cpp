/*
 * Helpers the screen windows share. Each one walks from a global to the thing it needs: the window
 * manager to its root script, or the game session to its hiscore client. Each step may be missing,
 * so every helper returns null or does nothing when a link is absent, and callers may use them
 * before the engine or the session exists.
 */
#include "game/screens/screen_support.h"

#include <string>

#include "core/engine/engine.h"
#include "core/hiscores/hiscores.h"
#include "core/settings/settings.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/session/game_session.h"

using RE50::TString;

namespace {

RE50::TWindowScript* RootScript() {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  return manager != nullptr ? manager->GetScript() : nullptr;
}

}  // namespace

lua_State* ScreenLuaState() {
  RE50::TWindowScript* script = RootScript();
  return script != nullptr ? script->GetState() : nullptr;
}

void RunScreenLua(const TString& text) {
  if (RE50::TWindowScript* script = RootScript()) {
    script->DoLuaString(text.CStr());
  }
}

RE50::TZtHiscores* SessionHiscores() {
  TGameSession* session = GetGameSession();
  return session != nullptr ? session->GetHiscores() : nullptr;
}

TString PlainRichText(const TString& text) { return RE50::EscapeRichText(text); }

// The "HS_NOSERVER" text replaces the client's message only when all three hold: a client exists,
// it names no server, and the string table has that entry. The text is then formatted with the
// escaped "userdata" setting. In every other case the client's own message is shown, escaped for
// rich text.
TString ServerFailureText(const RE50::TZtHiscores* client, const TString& message) {
  RE50::TStringTable* strings = RE50::GetStringTable();
  if (client == nullptr || client->HasServer() || strings == nullptr || !strings->Has("HS_NOSERVER")) {
    return PlainRichText(message);
  }
  return strings->Format("HS_NOSERVER", PlainRichText(RE50::GetConfig("userdata", "")));
}

void ShowWindow(RE50::TWindow* window, bool on) {
  if (window != nullptr) {
    window->SetVisible(on);
  }
}

void RedrawScreen() {
  if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) {
    manager->Invalidate();
  }
}
