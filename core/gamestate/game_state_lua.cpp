/*
 * Binds the game-state service's query and set calls into the root window script's Lua state as
 * plain functions. RegisterGameStateLuaFunctions runs when TGameState::Instance first makes the
 * service.
 */
#include "core/gamestate/game_state_lua.h"

#include "core/gamestate/game_state.h"
#include "core/lua/lua_binding.h"
#include "core/lua/script.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"

namespace RE50 {

namespace {

TString LuaGetState(TString key) {
  // Existing, not Instance: a script call never makes a service, so after DestroyInstance none
  // comes back through Lua.
  TGameState* service = TGameState::Existing();
  return service != nullptr ? service->GetState(key) : TString();
}

void LuaSetState(TString key, TString value) {
  if (TGameState* service = TGameState::Existing()) {
    service->SetState(key, value);
  }
}

bool LuaQueryMuteGame() {
  TGameState* service = TGameState::Existing();
  return service != nullptr && service->QueryMuteGame();
}

bool LuaQueryRestartMode() {
  TGameState* service = TGameState::Existing();
  return service != nullptr && service->QueryRestartMode();
}

bool LuaQueryJumpToMenu() {
  TGameState* service = TGameState::Existing();
  return service != nullptr && service->QueryJumpToMenu();
}

}  // namespace

void RegisterGameStateLuaFunctions() {
  TWindowManager* manager = TWindowManager::Instance();
  TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  lua_State* L = script != nullptr ? script->GetState() : nullptr;
  // The service can be made before the window manager or its script exists; the functions are then
  // left unbound.
  if (L == nullptr) {
    return;
  }
  BindLuaFunction(L, "GetState", &LuaGetState);
  BindLuaFunction(L, "_SetState", &LuaSetState);
  BindLuaFunction(L, "QueryMuteGame", &LuaQueryMuteGame);
  BindLuaFunction(L, "QueryRestartMode", &LuaQueryRestartMode);
  BindLuaFunction(L, "QueryJumpToMenu", &LuaQueryJumpToMenu);
}

}  // namespace RE50
