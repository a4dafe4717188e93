/*
 * Connects the player chooser window to its Lua script. The constructor binds three members as Lua
 * functions, and PostChildrenInit sends the player list once the children exist. Player data flows
 * from the session to the script's UpdatePlayerChoices. The selection comes back through the
 * toggle buttons, which the getters map to a session slot and name.
 */
#include "game/menus/choose_player.h"

#include <lua5.1/lua.h>

#include <vector>

#include "core/ui/button.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/root_lua_state.h"
#include "game/session/game_session.h"

using RE50::TString;

TChoosePlayer::TChoosePlayer() {
  // Without a root state nothing is bound, and the script cannot call these members.
  if (lua_State* L = RootLuaState("SetPlayerChoices")) {
    RE50::BindWindowMember(L, "SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices);
    RE50::BindWindowMember(L, "GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser);
    RE50::BindWindowMember(L, "GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName);
  }
}

void TChoosePlayer::PostChildrenInit(const RE50::TWindowStyle& style) {
  RE50::TWindow::PostChildrenInit(style);
  // Runs after the base class, so the script's buttons exist when it sees the list.
  SetPlayerChoices();
}

void TChoosePlayer::SetPlayerChoices() {
  TGameSession* session = GetGameSession();
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  RE50::TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  lua_State* L = script != nullptr ? script->GetState() : nullptr;
  // Without a session or a script nothing is sent.
  if (session == nullptr || L == nullptr) {
    return;
  }
  const int32_t count = session->GetNumUsers();
  const int32_t current = session->GetCurrentUser();
  std::vector<TString> names;
  // The count goes over whole while the table holds at most six names: eight players give a count
  // of 8 and six names.
  for (int32_t slot = 0; slot < count && slot < kMaxShownPlayers; ++slot) {
    names.push_back(session->GetUserName(slot));
  }
  // Names go over as Lua strings: whatever a player typed stays a name.
  lua_pushinteger(L, current);
  lua_pushinteger(L, count);
  lua_createtable(L, static_cast<int>(names.size()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    lua_pushlstring(L, names[i].CStr(), static_cast<size_t>(names[i].ByteLength()));
    // Lua arrays start at 1, so name i is stored at key i + 1.
    lua_rawseti(L, -2, static_cast<int>(i) + 1);
  }
  script->CallGlobal("UpdatePlayerChoices", 3);
}

int32_t TChoosePlayer::GetCurrentSelectedUser() {
  for (int32_t k = 0; k < kMaxShownPlayers; ++k) {
    auto* button = RE50::WindowCast<RE50::TButton>(FindChild(TString::Format("button%d", k)));
    if (button != nullptr && button->GetToggleState()) {
      return k;
    }
  }
  return -1;
}

TString TChoosePlayer::GetSelectedPlayerName() {
  const int32_t slot = GetCurrentSelectedUser();
  TGameSession* session = GetGameSession();
  // The button index is used directly as the session's user slot.
  return slot >= 0 && session != nullptr ? session->GetUserName(slot) : TString();
}
