/*
 * Connects a Lua particle script to a TLuaParticleSystem. Install stores host functions in the
 * script's globals as closures whose one upvalue is a box holding the system pointer. Self reads
 * that box, and a null pointer makes each host function fail with SystemGone. Scripts allocate
 * particle members, which are 4-byte userdata handles made by PushMember. They describe
 * expressions as numbers, handles or tables, and CompileParam passes each to TCompiler. TCompiler
 * appends steps to the system's compile stream and answers each result width. Operand lists go
 * through the script's CompileParameters, which calls back into CompileParam. The Accumulate
 * functions fuse the compile stream and move it into the init or animation program.
 */
#include "core/particles/lua_particle_bindings.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cstring>
#include <memory>

#include "core/lua/lua_binding.h"
#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_nodes.h"
#include "core/particles/particle_renderer.h"

namespace RE50 {

namespace {

// Compile results besides a width.
constexpr int32_t kNoResult = -1;
// Both results are negative, so they cannot be confused with a width, which is 0 or more.
constexpr int32_t kLuaErrorOnTop = -2;

// The operands one step can have: the value stack holds 255 entries.
constexpr int32_t kMaxOperands = 254;

TLuaParticleSystem* Self(lua_State* L) {
  // A box that is not userdata, or that holds null, makes this return null.
  auto* box = static_cast<TLuaParticleSystem**>(lua_touserdata(L, lua_upvalueindex(1)));
  return box != nullptr ? *box : nullptr;
}

int SystemGone(lua_State* L) { return PushLuaError(L, "the particle system of this function is gone"); }

// A member handle is a 4-byte userdata; anything else is refused, so no
// other userdata is ever read as one.
bool ReadHandle(lua_State* L, int index, uint32_t& handle) {
  // In Lua 5.1, lua_objlen on userdata gives its byte size, so only 4-byte blocks pass.
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(uint32_t)) return false;
  // memcpy reads the handle without assuming the block's alignment.
  std::memcpy(&handle, lua_touserdata(L, index), sizeof handle);
  return true;
}

// Logs through the globals' _ALERT, with the text as its argument.
void Alert(lua_State* L, int globals) {
  // The text to log is on top of the stack when Alert is called.
  const int message = lua_gettop(L);
  if (PushLuaField(L, globals, "_ALERT")) {
    lua_pushvalue(L, message);
    // A failing _ALERT leaves its error value on the stack, which is dropped here; the failure
    // itself is ignored.
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
  }
  // Removes the text and anything above it, leaving the stack as it was before the text was
  // pushed.
  lua_settop(L, message - 1);
}

// --- the compiler ---

class TCompiler {
 public:
  TCompiler(lua_State* L, TLuaParticleSystem& system) : L(L), system(system) {}

  // Compiles the value at index; answers its width, kNoResult or
  // kLuaErrorOnTop (the error value then lies on top of the stack).
  int32_t Compile(int index);

 private:
  int32_t Constant(int index, int32_t count);
  int32_t Operation(int table, const char* name, int params);

  lua_State* L;
  TLuaParticleSystem& system;
};

}  // namespace

// The compiler reaches the system's private parts through this class.
class TLuaParticleSystemAccess {
 public:
  static void AppendStep(TLuaParticleSystem& system, std::shared_ptr<TParticleFunction> node,
                         const uint8_t* widths, int32_t count) {
    system.AppendStep(std::move(node), widths, count);
  }
  static void PushGlobals(const TLuaParticleSystem& system, lua_State* L) { system.PushGlobals(L); }
};

namespace {

int32_t TCompiler::Compile(int index) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER: {
      const float value = static_cast<float>(lua_tonumber(L, index));
      // A plain number compiles to a one-wide constant step.
      TLuaParticleSystemAccess::AppendStep(system, MakeParticleConstant(&value, 1), nullptr, 0);
      return 1;
    }
    case LUA_TUSERDATA: {
      uint32_t handle = 0;
      // Any other userdata compiles to width 0 instead of raising an error.
      if (!ReadHandle(L, index, handle)) return 0;
      const uint8_t widths[2] = {static_cast<uint8_t>(handle & 0xFF),
                                 static_cast<uint8_t>(TParticleMember::Width(handle))};
      TLuaParticleSystemAccess::AppendStep(system, MakeParticleMemberRead(handle), widths, 0);
      return TParticleMember::Width(handle);
    }
    case LUA_TTABLE:
      break;
    default:
      return 0;
  }
  // Converts the index to an absolute one, because the pushes below would shift a negative index.
  // For example, -1 with 5 values on the stack becomes 5.
  const int table = index > 0 ? index : lua_gettop(L) + index + 1;
  const int32_t count = static_cast<int32_t>(lua_objlen(L, table));
  // Read raw: a value's metatable answers unknown keys through a function.
  lua_pushliteral(L, "cmd");
  lua_rawget(L, table);
  const int cmd = lua_gettop(L);
  const char* name = lua_isnil(L, cmd) ? nullptr : lua_tostring(L, cmd);
  // With no cmd, a table holding only numbers is a literal vector. Otherwise the table is treated
  // as fVec over its elements.
  if (lua_isnil(L, cmd)) {
    bool allNumbers = true;
    for (int32_t i = 1; i <= count && allNumbers; ++i) {
      lua_rawgeti(L, table, i);
      allNumbers = lua_type(L, -1) == LUA_TNUMBER;
      lua_pop(L, 1);
    }
    if (allNumbers) {
      lua_settop(L, cmd - 1);
      // Constant accepts one to four numbers: {1,2,3} gives a three-wide constant. An empty table,
      // or {1,2,3,4,5}, gives kNoResult.
      return Constant(table, count);
    }
  }
  int params = table;
  // Without a usable cmd, the table itself is fVec's list of operands.
  if (name == nullptr || name[0] == '\0') {
    name = "fVec";
  } else {
    lua_pushliteral(L, "params");
    lua_rawget(L, table);
    // A missing params field is nil here, and Operation then counts no operands.
    params = lua_gettop(L);
  }
  const int32_t result = Operation(table, name, params);
  if (result == kLuaErrorOnTop) {
    // Moves the error value into cmd's slot and drops everything above it, so the error ends up
    // alone on top of the caller's stack.
    lua_replace(L, cmd);
    lua_settop(L, cmd);
  } else {
    // Puts the stack back to how it was before cmd was pushed.
    lua_settop(L, cmd - 1);
  }
  return result;
}

int32_t TCompiler::Constant(int table, int32_t count) {
  if (count < 1 || count > 4) return kNoResult;
  float values[4] = {};
  for (int32_t i = 0; i < count; ++i) {
    lua_rawgeti(L, table, i + 1);
    // Slots past count stay 0.
    values[i] = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  TLuaParticleSystemAccess::AppendStep(system, MakeParticleConstant(values, count), nullptr, 0);
  return count;
}

int32_t TCompiler::Operation(int, const char* name, int params) {
  const int top = lua_gettop(L);
  TLuaParticleSystemAccess::PushGlobals(system, L);
  const int globals = lua_gettop(L);
  // A params value that is not a table means no operands.
  const int32_t count = lua_istable(L, params) ? static_cast<int32_t>(lua_objlen(L, params)) : 0;
  // Each operand needs a slot in the widths buffer below.
  if (count > kMaxOperands) {
    lua_pushfstring(L, "Too many operands for %s: %d", name, static_cast<int>(count));
    Alert(L, globals);
    lua_settop(L, top);
    return kNoResult;
  }
  uint8_t widths[kMaxOperands] = {};
  if (count > 0) {
    // The operands compile through the library's CompileParameters, which
    // comes back here for each of them.
    lua_pushliteral(L, "CompileParameters");
    lua_rawget(L, globals);
    lua_pushvalue(L, params);
    // The error value is left on top for Compile to move into place.
    if (lua_pcall(L, 1, 1, 0) != 0) return kLuaErrorOnTop;
    const int sizes = lua_gettop(L);
    // If the result is not a table, this stops; any widths not read stay 0.
    for (int32_t i = 0; i < count && lua_istable(L, sizes); ++i) {
      lua_rawgeti(L, sizes, i + 1);
      const lua_Number width = lua_tonumber(L, -1);
      // Widths outside 1 to 255 become 0, and fractions are cut off: 3.7 gives 3.
      widths[i] = width > 0 && width < 256 ? static_cast<uint8_t>(width) : 0;
      lua_pop(L, 1);
    }
  }
  // The node type is looked up by the cmd name; an unknown name is reported through _ALERT.
  const TParticleCreator create = FindParticleNodeType(name);
  if (create == nullptr) {
    lua_pushfstring(L, "Type not found: %s", name);
    Alert(L, globals);
    lua_settop(L, top);
    return kNoResult;
  }
  int32_t width = 0;
  {
    std::shared_ptr<TParticleFunction> node = create();
    // count is at most 254 here, so it fits in the byte the node receives.
    width = node->ResultWidth(static_cast<uint8_t>(count), widths);
    TLuaParticleSystemAccess::AppendStep(system, std::move(node), widths, count);
  }
  // Drops the globals and the CompileParameters result.
  lua_settop(L, top);
  return width;
}

// --- host functions ---

int RandomRangeHost(lua_State* L) {
  lua_pushnumber(L, RandomRange(TParticleRandom::Generator(), LuaToInt(L, 1), LuaToInt(L, 2)));
  return 1;
}

int RandomFloatHost(lua_State* L) {
  lua_pushnumber(L, TParticleRandom::Fraction());
  return 1;
}

template <int kCount>
int SetRendererOptionHost(lua_State* L) {
  TLuaParticleSystem* self = Self(L);
  if (self == nullptr) return SystemGone(L);
  float values[4] = {};
  // Option values follow the option name; values past kCount stay 0.
  for (int i = 0; i < kCount; ++i) values[i] = static_cast<float>(LuaToNumber(L, 2 + i));
  self->GetRenderer()->SetOption(LuaToString(L, 1), values);
  return 0;
}

}  // namespace

// Host functions that reach the system's private parts.
class TLuaParticleHost {
 public:
  static int SetNumParticles(lua_State* L) {
    TLuaParticleSystem* self = Self(L);
    if (self == nullptr) return SystemGone(L);
    self->SetNumParticles(LuaToInt(L, 1));
    return 0;
  }
  static int SetTexture(lua_State* L) {
    TLuaParticleSystem* self = Self(L);
    if (self == nullptr) return SystemGone(L);
    // An unknown texture name leaves the renderer's texture as it was.
    if (std::shared_ptr<TTexture> texture = self->FindTexture(LuaToString(L, 1))) self->renderer->SetTexture(texture);
    return 0;
  }
  static int CreateParticles(lua_State* L) {
    TLuaParticleSystem* self = Self(L);
    if (self == nullptr) return SystemGone(L);
    self->CreateParticles(static_cast<float>(LuaToNumber(L, 1)));
    return 0;
  }
  static int Allocate(lua_State* L) {
    TLuaParticleSystem* self = Self(L);
    if (self == nullptr) return SystemGone(L);
    const int32_t width = LuaToInt(L, 1);
    // A member's width must fit in a byte.
    if (width < 0 || width > 255) return PushLuaError(L, "Allocate: a member of %d floats", static_cast<int>(width));
    // Member bases are bytes: a record holds at most 255 floats.
    if (self->memberWidths.size() >= 255 || self->floatsPerParticle + width > 255) {
      return PushLuaError(L, "Allocate: a particle record holds at most 255 floats");
    }
    const int32_t base = self->floatsPerParticle;
    self->floatsPerParticle += width;
    self->memberWidths.push_back(static_cast<uint8_t>(width));
    // Records made for the narrower layout are too short now: make them
    // again at the new width (there are no particles yet while a script
    // sets itself up).
    if (self->collection.Capacity() > 0) self->SetNumParticles(self->collection.Capacity());
    self->PushGlobals(L);
    // Bases are handed out in order. A first member of width 3 gets base 0, and a next member of
    // width 1 gets base 3.
    TLuaParticleBindings::PushMember(L, lua_gettop(L), TParticleMember::Make(base, width));
    return 1;
  }
  static int CompileParam(lua_State* L) {
    TLuaParticleSystem* self = Self(L);
    if (self == nullptr) return SystemGone(L);
    // Extra arguments are dropped, so the compiler's pushes start just above the value.
    lua_settop(L, 1);
    const int32_t width = TCompiler(L, *self).Compile(1);
    // Compile left the error value on top of the stack for kLuaRaiseError.
    if (width == kLuaErrorOnTop) return kLuaRaiseError;
    // Returning no values gives nil in Lua.
    if (width == kNoResult) return 0;
    lua_pushnumber(L, width);
    return 1;
  }
  static int GetParticleMemberParts(lua_State* L) {
    uint32_t handle = 0;
    if (!ReadHandle(L, 1, handle)) return PushLuaError(L, "GetParticleMemberParts: a particle member expected");
    lua_pushnumber(L, TParticleMember::Base(handle));
    lua_pushnumber(L, TParticleMember::Width(handle));
    return 2;
  }
  static int GetParticleCount(lua_State* L) {
    TLuaParticleSystem* self = Self(L);
    if (self == nullptr) return SystemGone(L);
    lua_pushnumber(L, self->GetParticleCount());
    return 1;
  }
  static int AccumulateInitStream(lua_State* L) { return Accumulate(L, false); }
  static int AccumulateAnimStream(lua_State* L) { return Accumulate(L, true); }
  static int Done(lua_State* L) {
    TLuaParticleSystem* self = Self(L);
    if (self == nullptr) return SystemGone(L);
    self->done = true;
    return 0;
  }

 private:
  static int Accumulate(lua_State* L, bool anim) {
    TLuaParticleSystem* self = Self(L);
    if (self == nullptr) return SystemGone(L);
    TParticleProgram& stream = anim ? self->animStream : self->initStream;
    // The compile stream is fused, then appended. Clearing it and resetting widthCursor makes the
    // next expression start afresh.
    FuseParticleAssignments(self->compileStream);
    stream.insert(stream.end(), self->compileStream.begin(), self->compileStream.end());
    self->compileStream.clear();
    self->widthCursor = 0;
    return 0;
  }
};

void TLuaParticleBindings::Install(lua_State* L, int globals, int box) {
  // Every entry gets the same box upvalue, including those that never call Self.
  static const luaL_Reg kHostFunctions[] = {
      {"RandomRange", GuardedLuaFunction<RandomRangeHost>},
      {"RandomFloat", GuardedLuaFunction<RandomFloatHost>},
      {"SetRendererOption1", GuardedLuaFunction<SetRendererOptionHost<1>>},
      {"SetRendererOption2", GuardedLuaFunction<SetRendererOptionHost<2>>},
      {"SetRendererOption3", GuardedLuaFunction<SetRendererOptionHost<3>>},
      {"SetRendererOption4", GuardedLuaFunction<SetRendererOptionHost<4>>},
      {"SetNumParticles", GuardedLuaFunction<TLuaParticleHost::SetNumParticles>},
      {"_SetTexture", GuardedLuaFunction<TLuaParticleHost::SetTexture>},
      {"CreateParticles", GuardedLuaFunction<TLuaParticleHost::CreateParticles>},
      {"Allocate", GuardedLuaFunction<TLuaParticleHost::Allocate>},
      {"CompileParam", GuardedLuaFunction<TLuaParticleHost::CompileParam>},
      {"GetParticleMemberParts", GuardedLuaFunction<TLuaParticleHost::GetParticleMemberParts>},
      {"GetParticleCount", GuardedLuaFunction<TLuaParticleHost::GetParticleCount>},
      {"AccumulateInitStream", GuardedLuaFunction<TLuaParticleHost::AccumulateInitStream>},
      {"AccumulateAnimStream", GuardedLuaFunction<TLuaParticleHost::AccumulateAnimStream>},
      {"Done", GuardedLuaFunction<TLuaParticleHost::Done>},
      {nullptr, nullptr},
  };
  for (const luaL_Reg* host = kHostFunctions; host->name != nullptr; ++host) {
    // Each closure shares the one box, so a null pointer in it makes all of them answer
    // SystemGone.
    lua_pushvalue(L, box);
    lua_pushcclosure(L, host->func, 1);
    lua_setfield(L, globals, host->name);
  }
}

void TLuaParticleBindings::PushMember(lua_State* L, int globals, uint32_t handle) {
  // Exactly four bytes, the size ReadHandle requires.
  std::memcpy(lua_newuserdata(L, sizeof handle), &handle, sizeof handle);
  lua_pushliteral(L, "ParticleMemberMT");
  lua_rawget(L, globals);
  // Without ParticleMemberMT the handle has no metatable, but it still reads as a handle.
  if (lua_istable(L, -1)) {
    lua_setmetatable(L, -2);
  } else {
    lua_pop(L, 1);
  }
}

}  // namespace RE50
