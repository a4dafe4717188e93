/*
 * Runs a script-defined particle effect. The constructor picks or makes a renderer and calls
 * Register, which builds the Lua side: its own state or the shared one, a global table for this
 * system, the host and node functions, the script library and the renderer's init chunk. Load then
 * runs an effect script in those globals. Update calls the script's Update and runs the anim
 * stream over the live records, dropping each record whose program clears the alive flag.
 * CreateParticles runs the init stream on records taken from the free list, and Draw hands the
 * live list to the renderer.
 */
#include "core/particles/lua_particle_system.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/lua_file_loader.h"
#include "core/lua/script.h"
#include "core/particles/lua_particle_bindings.h"
#include "core/particles/particle_library.h"
#include "core/particles/particle_nodes.h"
#include "core/particles/particle_renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"

namespace RE50 {

namespace {

// With "lpsonescript": the one state every system shares, and its users.
TScript* g_sharedScript = nullptr;
// Counts the systems holding g_sharedScript; the last one to release it deletes the state and
// clears the pointer.
int32_t g_sharedUsers = 0;

const char kParticleLibraryName[] = "particles.lua";
const char kRendererInitChunk[] = "TLuaParticleSystem ParticleRenderer init string";

// Defines one node function in the given global table: calling it builds an
// expression value for the compiler. The name arrives as an argument, never
// as part of the source.
const char kNodeFunctionMaker[] =
    "local globals, name = ...\n"
    "rawset(globals, name, function(...) return CreateValue(name, {...}) end)\n";

// Every particle system runs the library; a level start makes dozens.
const TPrecompiledText& ParticleLibrary() {
  // A function-local static, so the library is precompiled on first use only; every later Register
  // just loads the precompiled text into its state.
  static const TPrecompiledText library(ParticleLibrarySource(), ParticleLibrarySize(), kParticleLibraryName);
  return library;
}

}  // namespace

TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* given) : renderer(given) {
  if (renderer == nullptr) {
    renderer = new T2dParticleRenderer();
    ownsRenderer = true;
  }
  // Paired with Release in the destructor, so the shared generator lives as long as any system
  // does.
  TParticleRandom::Acquire();
  // Read once per system; Register and ReleaseScriptState both branch on it to tell an owned state
  // from the shared one.
  sharedState = IsEnabled("lpsonescript");
  Register();
}

TLuaParticleSystem::~TLuaParticleSystem() {
  // Runs before the collection is cleared; it empties hostBox first, so a host function still held
  // in a shared state finds no system.
  ReleaseScriptState();
  TParticleRandom::Release();
  collection.Clear();
  // A renderer given to the constructor stays the caller's and is not deleted.
  if (ownsRenderer) delete renderer;
}

void TLuaParticleSystem::ReleaseScriptState() {
  if (script == nullptr) return;
  lua_State* L = script->GetState();
  if (hostBox != nullptr) *hostBox = nullptr;
  hostBox = nullptr;
  // An owned state goes with the system. A shared one goes only with its last user; otherwise just
  // this system's global table is unreferenced, and a full collection reclaims it.
  if (!sharedState) {
    delete script;
  } else if (--g_sharedUsers == 0) {
    delete script;
    g_sharedScript = nullptr;
  } else if (L != nullptr) {
    luaL_unref(L, LUA_REGISTRYINDEX, globalsRef);
    lua_gc(L, LUA_GCCOLLECT, 0);
  }
  globalsRef = LUA_NOREF;
  script = nullptr;
}

void TLuaParticleSystem::PushGlobals(lua_State* L) const {
  // LUA_NOREF marks an owned state, whose real globals serve as the system's globals.
  if (globalsRef == LUA_NOREF) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, globalsRef);
  }
}

void TLuaParticleSystem::Register() {
  // Everything the previous script compiled or allocated is dropped, because member bases and
  // widths describe the old record layout.
  compileStream.clear();
  animStream.clear();
  initStream.clear();
  externals.clear();
  memberWidths.clear();
  widthCursor = 0;
  collection.Clear();
  // Assigning a fresh vector frees the old record storage, where clear would keep it.
  records = std::vector<float>();
  done = false;
  pending = 0.0f;

  // Runs before a state is taken. If this system was the shared state's only user, the state is
  // deleted and g_sharedScript becomes null, so the branch below builds a new one.
  ReleaseScriptState();
  if (sharedState && g_sharedScript != nullptr) {
    script = g_sharedScript;
    ++g_sharedUsers;
  } else {
    script = new TScript();
    if (lua_State* L = script->GetState()) {
      // A new state gets only the math library, opened by calling luaopen_math as a Lua function.
      lua_pushcfunction(L, luaopen_math);
      lua_pushstring(L, LUA_MATHLIBNAME);
      lua_call(L, 1, 0);
    }
    if (sharedState) {
      g_sharedScript = script;
      g_sharedUsers = 1;
    }
  }
  lua_State* L = script->GetState();
  if (L == nullptr) return;
  TLuaStackTop top(L);
  if (sharedState) {
    // A global table of the system's own over the shared state's globals.
    lua_newtable(L);
    // _G points back at the table itself. The metatable's __index falls back to the state's
    // globals, so reads still see the standard libraries while writes stay in this table.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "_G");
    lua_newtable(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    // luaL_ref pops the table and keeps it alive until ReleaseScriptState unrefs it.
    globalsRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  PushGlobals(L);
  // An absolute index, so later pushes do not move it.
  const int globals = lua_gettop(L);
  lua_newtable(L);
  // Made before Install, so PushMember has this metatable to give member handles.
  lua_setfield(L, globals, "ParticleMemberMT");

  // Lua owns the box's memory. Storing the box under _ParticleSystemHost keeps it from being
  // collected while these globals live.
  hostBox = static_cast<TLuaParticleSystem**>(lua_newuserdata(L, sizeof(TLuaParticleSystem*)));
  *hostBox = this;
  // The box lives as long as the globals that hold its functions.
  lua_pushvalue(L, -1);
  lua_setfield(L, globals, "_ParticleSystemHost");
  TLuaParticleBindings::Install(L, globals, lua_gettop(L));
  lua_pop(L, 1);

  // The maker chunk is loaded once and called once per function node type. Each call runs a copy
  // whose environment is this system's globals, so rawset and CreateValue resolve there. A failed
  // call's error is popped and the loop goes on.
  if (luaL_loadbuffer(L, kNodeFunctionMaker, sizeof(kNodeFunctionMaker) - 1, "particle node functions") == 0) {
    const int maker = lua_gettop(L);
    for (const TParticleNodeType* type = ParticleNodeTypes(); type->name != nullptr; ++type) {
      if (!type->isFunction) continue;
      lua_pushvalue(L, maker);
      lua_pushvalue(L, globals);
      lua_setfenv(L, -2);
      lua_pushvalue(L, globals);
      lua_pushstring(L, type->name);
      if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
  }
  // Drops the maker chunk, or its load error, leaving the globals on top.
  lua_settop(L, globals);

  // Load leaves either the chunk or its error on top; RunLoaded handles both.
  RunLoaded(ParticleLibrary().Load(L));
  floatsPerParticle = 0;
  const TString init = renderer->GetInitString();
  RunChunk(init.CStr(), static_cast<size_t>(init.ByteLength()), kRendererInitChunk);
}

bool TLuaParticleSystem::RunChunk(const char* bytes, size_t length, const char* chunkName) {
  lua_State* L = script != nullptr ? script->GetState() : nullptr;
  if (L == nullptr || bytes == nullptr) return false;
  return RunLoaded(luaL_loadbuffer(L, bytes, length, chunkName));
}

bool TLuaParticleSystem::RunLoaded(int loadStatus) {
  lua_State* L = script->GetState();
  // The stack height below the loaded chunk or error message; every path restores it.
  const int top = lua_gettop(L) - 1;
  if (loadStatus != 0) {
    LogFormat("Lua Error: %s\n\twhen %s", LuaToString(L, -1), "parsing");
    lua_settop(L, top);
    return false;
  }
  PushGlobals(L);
  // Gives the chunk the system's globals, so its global writes land there and not in a shared
  // state's globals.
  lua_setfenv(L, -2);
  const bool ran = script->RunFunction(0, 0) == 0;
  if (L == script->GetState()) lua_settop(L, top);
  return ran;
}

void TLuaParticleSystem::RunLuaText(const TString& text) {
  const size_t length = static_cast<size_t>(text.ByteLength());
  // Only source text runs here; precompiled bytecode is turned away.
  if (IsPrecompiledLuaChunk(text.CStr(), length)) {
    LogFormat("ERROR: precompiled Lua refused for particle system text");
    return;
  }
  RunChunk(text.CStr(), length, "particle system text");
}

bool TLuaParticleSystem::Load(const TString& name) {
  // Drops a carried spawn fraction so the new script does not inherit it.
  pending = 0.0f;
  if (script == nullptr || name.IsEmpty() || !FileExists(name)) {
    LogFormat("ERROR: particle script %s not found", name);
    return false;
  }
  const std::string path = name.CStr();
  const size_t slash = path.rfind('/');
  // Keeps the trailing slash: "fx/smoke.lua" gives "fx/", and a bare name gives an empty folder.
  // The folder prefixes the search path and FindTexture's lookups.
  folder = slash == std::string::npos ? TString() : TString(path.substr(0, slash + 1).c_str());
  TString errorText;
  scriptCode = TScript::LoadScriptCode(name, folder + "?;fx/?", &errorText);
  if (!scriptCode) {
    LogFormat("ERROR: particle script %s: %s", name, errorText);
    return false;
  }
  RunChunk(scriptCode->GetBytes().data(), scriptCode->GetBytes().size(), name.CStr());
  done = false;
  return true;
}

void TLuaParticleSystem::Update(uint32_t milliseconds) {
  // For example, 16 ms gives 0.016 seconds.
  const float seconds = static_cast<float>(milliseconds) / 1000.0f;
  lua_State* L = script != nullptr ? script->GetState() : nullptr;
  if (L != nullptr) {
    const int top = lua_gettop(L);
    PushGlobals(L);
    if (PushLuaField(L, -1, "Update")) {
      lua_pushnumber(L, seconds);
      script->RunFunction(1, 0);
    }
    // The stack is restored only while the script still has the same state.
    if (L == script->GetState()) lua_settop(L, top);
  }
  RunAnimStream(milliseconds);
}

void TLuaParticleSystem::RunAnimStream(uint32_t milliseconds) {
  if (collection.Count() == 0) return;
  // One run is shared by every record in the pass; nodes read the elapsed milliseconds from it.
  TParticleRun run(memberWidths, &externals, milliseconds);
  std::list<float*>& live = collection.LiveList().Records();
  for (auto it = live.begin(); it != live.end();) {
    // Remove answers the next live iterator, so the loop continues after the record is spliced
    // into the free list.
    if (run.Run(animStream, *it)) {
      ++it;
    } else {
      it = collection.Remove(it);
    }
  }
}

void TLuaParticleSystem::CreateParticles(float n) {
  if (collection.Capacity() == 0) return;
  // A count that is not a number would stick in the carry and stop every
  // later spawn.
  if (!std::isfinite(n)) return;
  // Fractions carry over. With n = 2.5 from zero, the loop spawns three particles and leaves -0.5.
  // A later n = 0.5 then brings the carry to 0.0 and spawns nothing.
  pending += n;
  if (pending <= 0.0f) return;
  TParticleRun run(memberWidths, &externals, 0);
  const float* defaults = renderer->GetDefaults();
  // Clamped to the record width, so the memcpy below never writes past a record narrower than the
  // renderer's defaults.
  const size_t defaultFloats =
      static_cast<size_t>(std::clamp(renderer->FloatsPerParticle(), 0, floatsPerParticle));
  while (pending > 0.0f) {
    pending -= 1.0f;
    float* record = collection.TakeFree();
    // With no free record the carry is dropped rather than kept for a later spawn.
    if (record == nullptr) {
      pending = 0.0f;
      break;
    }
    // Each new record is zeroed first, then gets the renderer's defaults, then the init stream.
    std::fill(record, record + floatsPerParticle, 0.0f);
    std::memcpy(record, defaults, sizeof(float) * defaultFloats);
    run.Run(initStream, record);
  }
}

bool TLuaParticleSystem::SetNumParticles(int32_t capacity) {
  capacity = std::max(capacity, 0);
  if (capacity > TParticleCollection::kMaxParticles) {
    LogFormat("ERROR: %d particles asked for; a particle system holds at most %d", capacity,
              TParticleCollection::kMaxParticles);
    capacity = TParticleCollection::kMaxParticles;
  }
  collection.Clear();
  // Capacity times width, for example 100 × 8 = 800 floats. When that is empty, null is passed and
  // the collection makes its own buffer.
  records.assign(static_cast<size_t>(capacity) * static_cast<size_t>(floatsPerParticle), 0.0f);
  return collection.SetCapacity(capacity, floatsPerParticle, records.empty() ? nullptr : records.data());
}

int32_t TLuaParticleSystem::PushParticleMember(const TString& name, TParticleFunction* node) {
  if (node == nullptr) return 0;
  externals.push_back(node);
  // The first external gets base -1 and the second -2; ExternalNode maps NOT base back to index 0
  // and 1.
  const int32_t base = -static_cast<int32_t>(externals.size());
  node->SetName(name);
  lua_State* L = script != nullptr ? script->GetState() : nullptr;
  if (L != nullptr) {
    TLuaStackTop top(L);
    PushGlobals(L);
    // The handle packs the base into its low 16 bits and the node's reported width into its high
    // bits.
    TLuaParticleBindings::PushMember(L, lua_gettop(L), TParticleMember::Make(base, node->ResultWidth(0, nullptr)));
    lua_setfield(L, -2, name.CStr());
  }
  return base;
}

void TLuaParticleSystem::Draw(const TVec3& offset) {
  // The renderer reads its own members from every record; records without
  // them (its allocation script did not run) are not its to read.
  if (collection.Count() == 0 || collection.FloatsPerParticle() < renderer->FloatsPerParticle()) return;
  renderer->Draw(offset, drawAlpha, collection.LiveList(), collection.Capacity());
}

void TLuaParticleSystem::AppendStep(std::shared_ptr<TParticleFunction> node, const uint8_t* widths,
                                   int32_t count) {
  TParticleOp step;
  step.node = std::move(node);
  step.operands = static_cast<uint8_t>(count);
  if (count <= 3) {
    std::copy(widths, widths + count, step.inlineWidths);
    step.widths = nullptr;
  } else {
    // The pool only serves the compile: the cursor wraps before it could
    // run off the end (at most 254 operands from a cursor below 256).
    std::copy(widths, widths + count, widthPool + widthCursor);
    step.widths = widthPool + widthCursor;
    // The cursor is a uint8_t, so it wraps past 255 on its own.
    widthCursor = static_cast<uint8_t>(widthCursor + count);
  }
  compileStream.push_back(std::move(step));
}

std::shared_ptr<TTexture> TLuaParticleSystem::FindTexture(const TString& name) const {
  TAssetManager* assets = GetAssetManager();
  if (assets == nullptr || name.IsEmpty()) return nullptr;
  // Loads an asset that has not been loaded yet; false for null or for an asset that failed to
  // load.
  auto usable = [](const std::shared_ptr<TAsset>& asset) {
    if (!asset) return false;
    if (asset->GetLoadState() == kAssetNotLoaded) asset->EnsureLoaded();
    return asset->GetLoadState() != kAssetFailed;
  };
  // Looks up the name as given, then folder plus name, then loads each of the two in that order;
  // the first usable asset wins.
  std::shared_ptr<TAsset> asset = assets->FindAsset(name);
  if (!usable(asset)) asset = assets->FindAsset(folder + name);
  if (!usable(asset)) asset = assets->LoadAsset(name, true, true);
  if (!usable(asset)) asset = assets->LoadAsset(folder + name, true, true);
  if (!usable(asset)) return nullptr;
  return TextureCast(asset);
}

int32_t GetParticleCount(const TLuaParticleSystem* system) {
  return system != nullptr ? system->GetParticleCount() : 0;
}

}  // namespace RE50
