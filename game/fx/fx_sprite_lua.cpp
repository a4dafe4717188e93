// The Lua side of effect sprites: the CreateFx an effect script spawns child
// effects with, and the "gParent" it may read.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/script.h"
#include "core/particles/lua_particle_system.h"
#include "game/fx/fx_sprite.h"

namespace {

// A child's script runs while its parent's CreateFx waits, so a script that
// spawns itself would recurse without end; each script state has its own C
// stack count, so Lua does not stop it.
constexpr int32_t kMaxSpawnDepth = 16;
int32_t g_spawnDepth = 0;

struct TSpawnDepth {
  TSpawnDepth() { ++g_spawnDepth; }
  ~TSpawnDepth() { --g_spawnDepth; }
  TSpawnDepth(const TSpawnDepth&) = delete;
  TSpawnDepth& operator=(const TSpawnDepth&) = delete;
};

lua_State* StateOf(const RE50::TLuaParticleSystem& system) {
  return system.GetScript() != nullptr ? system.GetScript()->GetState() : nullptr;
}

}  // namespace

// CreateFx{ x = ..., y = ..., layer = ..., spec = ... }: a child effect of
// the sprite whose script state made this function. "gParent" is not asked:
// a script may have changed it, and it is only a bare pointer.
int CreateFxFromLua(lua_State* L) {
  auto* box = static_cast<TFxSprite**>(lua_touserdata(L, lua_upvalueindex(1)));
  TFxSprite* self = box != nullptr ? *box : nullptr;
  if (self == nullptr) {
    return RE50::PushLuaError(L, "CreateFx: the effect that made this function is gone");
  }
  if (g_spawnDepth >= kMaxSpawnDepth) {
    return RE50::PushLuaError(L, "CreateFx: effects nested more than %d deep", static_cast<int>(kMaxSpawnDepth));
  }
  float x = 0.0f;
  float y = 0.0f;
  int32_t layer = 0;
  RE50::TString spec;
  if (lua_istable(L, 1)) {
    if (RE50::PushLuaField(L, 1, "x")) x = static_cast<float>(RE50::LuaToNumber(L, -1));
    lua_pop(L, 1);
    if (RE50::PushLuaField(L, 1, "y")) y = static_cast<float>(RE50::LuaToNumber(L, -1));
    lua_pop(L, 1);
    if (RE50::PushLuaField(L, 1, "layer")) layer = RE50::LuaToInt(L, -1);
    lua_pop(L, 1);
    if (RE50::PushLuaField(L, 1, "spec")) spec = RE50::LuaToString(L, -1);
    lua_pop(L, 1);
  }
  TSpawnDepth depth;
  self->SpawnChild(x, y, layer, spec);
  return 0;
}

void TFxSprite::SpawnChild(float x, float y, int32_t layer, const RE50::TString& spec) {
  RE50::TString childSpec = spec;
  if (folder.NotEmpty()) {
    childSpec = folder + "/" + spec;
  }
  std::shared_ptr<TFxSprite> child = CreateFxSprite(layer, childSpec, nullptr);
  child->GetDrawSpec().transform.rows[2] = RE50::TVec3(x, y, 1.0f);
  AddChild(child, false);
}

void TFxSprite::InstallScriptGlobals() {
  lua_State* L = StateOf(*system);
  if (L == nullptr) {
    return;
  }
  RE50::TLuaStackTop top(L);
  system->PushGlobals(L);
  const int globals = lua_gettop(L);

  // Set raw: the script library may have given its globals a metatable.
  lua_pushliteral(L, "CreateFx");
  auto* box = static_cast<TFxSprite**>(lua_newuserdata(L, sizeof(TFxSprite*)));
  *box = this;
  lua_pushvalue(L, -1);
  bindingRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcclosure(L, &RE50::GuardedLuaFunction<CreateFxFromLua>, 1);
  lua_rawset(L, globals);

  lua_pushliteral(L, "gParent");
  lua_pushlightuserdata(L, this);
  lua_rawset(L, globals);
}

void TFxSprite::ReleaseScriptBinding() {
  lua_State* L = StateOf(*system);
  if (L == nullptr || bindingRef == LUA_NOREF) {
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, bindingRef);
  if (auto* box = static_cast<TFxSprite**>(lua_touserdata(L, -1))) {
    *box = nullptr;
  }
  lua_pop(L, 1);
  luaL_unref(L, LUA_REGISTRYINDEX, bindingRef);
  bindingRef = LUA_NOREF;
}
