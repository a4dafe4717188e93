/*
 * Looks up the window manager's root script and returns its Lua state, logging with the caller's
 * function name when the manager, the script or its state is missing.
 */
#include "game/audio/root_lua_state.h"

#include "core/log/log.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"

lua_State* RootLuaState(const char* forFunction) {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  RE50::TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  if (script == nullptr || script->GetState() == nullptr) {
    RE50::LogWrite(RE50::TString::Format("ERROR: no root window script: Lua function %s is not bound", forFunction));
    return nullptr;
  }
  return script->GetState();
}
