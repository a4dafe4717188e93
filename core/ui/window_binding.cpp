#include "core/ui/window_binding.h"

#include "core/log/log.h"

namespace RE50 {

void WindowBindingDetail::ReportDeadBinding(const TWindowBindingHeader& header) {
  LogWrite(TString::Format("ERROR: Lua function %s called after its window was destroyed", header.globalName));
}

void WindowBindingDetail::BindForWindow(lua_State* L, const char* name, TWindow* window) {
  lua_pushvalue(L, -1);
  window->KeepLuaBinding(std::make_unique<TLuaObjectWrapper>(L), name);
  SetLuaGlobal(L, name);
}

void TWindow::KeepLuaBinding(std::unique_ptr<TLuaObjectWrapper> closure, const TString& globalName) {
  luaBindings.push_back(TLuaBinding{std::move(closure), globalName});
}

void TWindow::UnbindLuaGlobals() {
  for (TLuaBinding& binding : luaBindings) {
    lua_State* L = binding.closure->GetState();
    if (L == nullptr) {
      continue;
    }
    TLuaStackTop keep(L);
    if (!binding.closure->Push()) {
      continue;
    }
    // Every copy of the closure shares this record: they all go dead.
    if (lua_getupvalue(L, -1, 1) != nullptr) {
      auto* header = static_cast<WindowBindingDetail::TWindowBindingHeader*>(lua_touserdata(L, -1));
      if (header != nullptr) {
        header->window = nullptr;
      }
      lua_pop(L, 1);
    }
    // A later window of the same class may have taken the name over.
    GetLuaGlobal(L, binding.globalName.CStr());
    if (lua_rawequal(L, -1, -2) != 0) {
      lua_pushnil(L);
      SetLuaGlobal(L, binding.globalName.CStr());
    }
  }
  luaBindings.clear();
}

}  // namespace RE50
