/*
 * Keep anchors each new closure before it becomes the global; Unbind pushes each anchored closure,
 * clears the alive flag in its first-upvalue record, which every copy shares, then drops the
 * anchors, so later calls only log through ReportDeadCall.
 */
#include "core/lua/owned_binding.h"

#include "core/log/log.h"

namespace RE50 {

void OwnedBindingDetail::ReportDeadCall(const THeader& header) {
  LogWrite(TString::Format("ERROR: Lua function %s called after its owner was destroyed", header.globalName));
}

void TLuaBindingSet::Keep(lua_State* L, const char* name) {
  // The wrapper takes this duplicate, leaving the original for SetLuaGlobal to pop.
  lua_pushvalue(L, -1);
  closures_.push_back(std::make_unique<TLuaObjectWrapper>(L));
  SetLuaGlobal(L, name);
}

void TLuaBindingSet::Unbind() {
  for (const std::unique_ptr<TLuaObjectWrapper>& closure : closures_) {
    lua_State* L = closure->GetState();
    if (L == nullptr) {
      continue;
    }
    TLuaStackTop keep(L);
    // Every copy of the closure shares this record: they all go dead.
    if (closure->Push() && lua_getupvalue(L, -1, 1) != nullptr) {
      if (auto* header = static_cast<OwnedBindingDetail::THeader*>(lua_touserdata(L, -1))) {
        header->alive = false;
      }
    }
  }
  closures_.clear();
}

}  // namespace RE50
