// The window script's parts that know the engine's widgets: their type
// names and the Lua functions that read and change them.
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "core/ui/window_script_lookup.h"

namespace RE50 {

namespace {

TWindowManager* Manager() { return TWindowManager::Instance(); }

bool SetWindowVisible(TString name, bool visible) {
  const std::vector<TWindow*> found = FindUpModalChain(name);
  if (found.empty()) {
    return false;
  }
  TWindow* window = found.front();
  window->SetVisible(visible);
  if (Manager() != nullptr) {
    Manager()->Invalidate();
  }
  return true;
}

}  // namespace

void TWindowScript::RegisterWidgetTypes() {
  RegisterWindowType("Window", &TWindow::Create);
}

void TWindowScript::RegisterWidgetFunctions() {
  lua_State* L = state;
  BindLuaFunction(L, "SetWindowVisible", &SetWindowVisible);
}

}  // namespace RE50
