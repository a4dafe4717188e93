/*
 * Implements the engine's Lua binding helpers: the guard that turns C++ exceptions into Lua error
 * values, error-message builders, stack pop and conversion helpers, raw global access, and the
 * wrappers that keep Lua values anchored in the registry. Each state gets one registry userdata
 * (TLuaStateLife) whose finalizer sets a shared flag false when the state closes. Every wrapper
 * keeps a copy of that flag and the state's main thread, and checks the flag before touching Lua.
 * Table lookups go through PushIndexed, which runs metamethods inside lua_pcall so a failing
 * __index yields nil instead of an unprotected error.
 */
#include "core/lua/lua_binding.h"

#include <lua5.1/lauxlib.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

#include "core/log/log.h"
#include "core/lua/script.h"
#include "platform/host/fiber/fiber.h"

namespace RE50 {

namespace {

// Registry field of the userdata that tells wrappers whether their state is
// still open; its finalizer runs when the state is closed.
const char kStateLifeKey[] = "RE50.life";

// The userdata body kept in the registry: mainState stays null until the state's main thread is
// seen, and open is shared with every wrapper anchored on the state.
struct TLuaStateLife {
  lua_State* mainState;
  std::shared_ptr<bool> open;
};

// Lua frees userdata memory without running C++ destructors, so the destructor is called by hand
// after the flag is cleared; wrappers keep their own share of the flag and read false from then
// on.
int CloseStateLife(lua_State* L) {
  auto* life = static_cast<TLuaStateLife*>(lua_touserdata(L, 1));
  *life->open = false;
  life->~TLuaStateLife();
  return 0;
}

// Returns the state's record, making it on first use. lua_pushthread answers 1 only on the main
// thread, so a record first made from a coroutine has a null mainState until RegisterLuaStateLife
// fills it.
TLuaStateLife* FindStateLife(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStateLifeKey);
  auto* life = static_cast<TLuaStateLife*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (life != nullptr) return life;
  const bool isMain = lua_pushthread(L) == 1;
  lua_pop(L, 1);
  // lua_newuserdata gives raw memory, hence placement new; the metatable's __gc ties
  // CloseStateLife to the state's closing.
  life = new (lua_newuserdata(L, sizeof(TLuaStateLife)))
      TLuaStateLife{isMain ? L : nullptr, std::make_shared<bool>(true)};
  lua_newtable(L);
  lua_pushcfunction(L, GuardedLuaFunction<CloseStateLife>);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kStateLifeKey);
  return life;
}

int GetTableUnprotected(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

// Pushes t[k] for the table at tableIndex and the key on top (which is
// replaced). Metamethods run in protected mode: an __index that fails gives
// nil instead of taking the program down from outside any protected call.
// Anything that is not a table gives nil.
void PushIndexed(lua_State* L, int tableIndex) {
  // The index is made absolute because the pushes below shift relative ones: with a top of 3, -2
  // becomes 2.
  if (tableIndex < 0) tableIndex = lua_gettop(L) + tableIndex + 1;
  if (!lua_istable(L, tableIndex)) {
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  // lua_getmetatable pushes nothing when it answers 0; with no metatable no metamethod can run, so
  // a raw get is enough and needs no pcall.
  if (lua_getmetatable(L, tableIndex) == 0) {
    lua_rawget(L, tableIndex);
    return;
  }
  // Pops the metatable; the stack then becomes key, function, table, key, and the pcall leaves
  // key, result.
  lua_pop(L, 1);
  lua_pushcfunction(L, GuardedLuaFunction<GetTableUnprotected>);
  lua_pushvalue(L, tableIndex);
  lua_pushvalue(L, -3);
  if (lua_pcall(L, 2, 1, 0) != 0) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  lua_remove(L, -2);  // the key
}

}  // namespace

int LuaBindingDetail::RunGuarded(lua_State* L, lua_CFunction body) {
  // The text is copied out of the handler: pushing it could raise a memory
  // error, and a longjmp out of a handler leaves the exception behind.
  char message[512] = "unknown C++ exception";
  // TFiberUnwind is rethrown so a fiber's forced unwind goes on; an exception not derived from
  // std::exception keeps the default text.
  try {
    return body(L);
  } catch (const TFiberUnwind&) {
    throw;
  } catch (const std::exception& failure) {
    std::snprintf(message, sizeof message, "%s", failure.what());
  } catch (...) {
  }
  lua_pushstring(L, message);
  return kLuaRaiseError;
}

int PushLuaError(lua_State* L, const char* format, ...) {
  // Level 1 is the function that called the C function, so the position is that of the Lua line
  // making the call.
  luaL_where(L, 1);
  va_list arguments;
  va_start(arguments, format);
  lua_pushvfstring(L, format, arguments);
  va_end(arguments);
  lua_concat(L, 2);
  return kLuaRaiseError;
}

int PushLuaArgError(lua_State* L, int narg, const char* problem) {
  lua_Debug ar;
  // Level 0 is the running C function; without it the function's name is unknown and a plain
  // message is made.
  if (lua_getstack(L, 0, &ar) == 0) return PushLuaError(L, "bad argument #%d (%s)", narg, problem);
  lua_getinfo(L, "n", &ar);
  if (ar.namewhat != nullptr && std::strcmp(ar.namewhat, "method") == 0) {
    // In obj:f(x), self is argument 1, so a bad x reported as narg 2 appears as #1; narg 1 becomes
    // 0 and names self.
    --narg;  // self is not counted
    if (narg == 0) return PushLuaError(L, "calling " LUA_QS " on bad self (%s)", ar.name, problem);
  }
  return PushLuaError(L, "bad argument #%d to " LUA_QS " (%s)", narg, ar.name != nullptr ? ar.name : "?", problem);
}

bool PushLuaField(lua_State* L, int tableIndex, const char* key) {
  // A relative index is made absolute before the key is pushed, since that push moves it by one.
  if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
  lua_pushstring(L, key);
  PushIndexed(L, tableIndex);
  return !lua_isnil(L, -1);
}

double PopLuaNumber(lua_State* L) {
  if (L == nullptr || lua_gettop(L) == 0) return 0.0;
  const double value = LuaToNumber(L, -1);
  lua_pop(L, 1);
  return value;
}

TString PopLuaString(lua_State* L) {
  if (L == nullptr || lua_gettop(L) == 0) return TString();
  TString value = LuaToString(L, -1);
  lua_pop(L, 1);
  return value;
}

TColor PopLuaColor(lua_State* L, const TColor& fallback) {
  if (L == nullptr || lua_gettop(L) == 0) return fallback;
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return fallback;
  }
  float parts[4];
  for (int i = 0; i < 4; ++i) {
    // Each value read stays on the stack, so the table sits one lower per pass: at i = 2 two
    // numbers lie above it and it is at -3. The pop of 5 takes the four values and the table.
    lua_rawgeti(L, -1 - i, i + 1);
    parts[i] = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
  }
  lua_pop(L, 5);
  return TColor(parts[0], parts[1], parts[2], parts[3]);
}

bool PopLuaBool(lua_State* L) {
  const int type = L != nullptr && lua_gettop(L) > 0 ? lua_type(L, -1) : LUA_TNONE;
  switch (type) {
    case LUA_TNIL:
      lua_pop(L, 1);
      return false;
    case LUA_TBOOLEAN:
    case LUA_TNUMBER: {
      const bool value = type == LUA_TBOOLEAN ? lua_toboolean(L, -1) != 0 : lua_tonumber(L, -1) != 0;
      lua_pop(L, 1);
      return value;
    }
    case LUA_TSTRING:
      LogFormat("PopBool used on lua string %s", LuaToString(L, -1));
      lua_pop(L, 1);
      return false;
    default:
      LogFormat("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)", type);
      return false;
  }
}

// The range checks come before the cast because converting an out-of-range double to int32_t is
// undefined: 3e9 gives INT32_MAX, and -2.7 truncates to -2.
int32_t ClampToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t LuaToInt(lua_State* L, int index) { return ClampToInt(lua_tonumber(L, index)); }

bool LuaToBool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

double LuaToNumber(lua_State* L, int index) { return lua_tonumber(L, index); }

TString LuaToString(lua_State* L, int index) {
  const int type = lua_type(L, index);
  // Only strings and numbers are converted; the length read keeps embedded zero bytes in the copy.
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return TString::FromBytes(text, length);
}

TLuaInteger LuaToExactInteger(lua_State* L, int index) {
  TLuaInteger result;
  if (lua_type(L, index) != LUA_TNUMBER) return result;
  const double number = lua_tonumber(L, index);
  // NaN fails trunc(n) != n and is rejected with the fractions: 3.0 gives 3, while 3.5 and
  // 2147483648.0 stay invalid.
  if (std::trunc(number) != number || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    return result;
  }
  result.valid = true;
  result.value = static_cast<int32_t>(number);
  return result;
}

// given tells an absent flag from a wrong one: nil gives given false, while 2.5 or "yes" give
// given true and valid false.
TLuaFlag LuaToFlag(lua_State* L, int index) {
  TLuaFlag result;
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      break;
    case LUA_TBOOLEAN:
      result.given = true;
      result.valid = true;
      result.value = lua_toboolean(L, index) != 0;
      break;
    case LUA_TNUMBER: {
      result.given = true;
      const TLuaInteger number = LuaToExactInteger(L, index);
      result.valid = number.valid;
      result.value = number.value != 0;
      break;
    }
    default:
      result.given = true;
      break;
  }
  return result;
}

TLuaText LuaToText(lua_State* L, int index) {
  TLuaText result;
  if (lua_type(L, index) != LUA_TSTRING) return result;
  result.valid = true;
  result.value = LuaToString(L, index);
  return result;
}

void ReportLuaArgument(const char* function, const char* what) {
  LogWrite(TString::Format("ERROR: %s needs %s; nothing is done", function, what));
}

void GetLuaGlobal(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
}

void SetLuaGlobal(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  // The name is moved below the value so the raw set pops both.
  lua_insert(L, -2);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

void LuaPush(lua_State* L, int32_t value) { lua_pushnumber(L, value); }
void LuaPush(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
void LuaPush(lua_State* L, const TString& value) {
  lua_pushlstring(L, value.CStr(), static_cast<size_t>(value.ByteLength()));
}

void RegisterLuaStateLife(lua_State* L) {
  TLuaStateLife* life = FindStateLife(L);
  // A record that already knows its main thread is left as it is; one first made on a coroutine
  // gets it here once called from the main thread.
  if (life->mainState != nullptr) return;
  const bool isMain = lua_pushthread(L) == 1;
  lua_pop(L, 1);
  if (isMain) life->mainState = L;
}

TScript* FindLuaScript(lua_State* L) {
  if (L == nullptr) return nullptr;
  GetLuaGlobal(L, "_SCRIPT");
  // Only a light userdata can be a script; whatever else a script put there
  // is ignored.
  TScript* script = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? static_cast<TScript*>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  return script;
}

// --- TLuaObjectWrapper ---

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) { Anchor(L); }

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other, int) {
  // Push leaves the other wrapper's value on top of its state, and Anchor pops it under this
  // wrapper's address; when the state is closed this copy just takes the closed flag and stays
  // inert.
  if (other.Push()) {
    Anchor(other.state);
  } else {
    state = other.state;
    stateOpen = other.stateOpen;
  }
}

void TLuaObjectWrapper::Anchor(lua_State* L) {
  TLuaStateLife* life = FindStateLife(L);
  // The main thread is kept in preference to L, so the wrapper does not depend on the coroutine it
  // was made on.
  state = life->mainState != nullptr ? life->mainState : L;
  stateOpen = life->open;
  // The key is this object's address; the raw set pops key and value, leaving L's stack as before
  // the value was pushed.
  lua_pushlightuserdata(L, this);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
  // Clearing the registry entry lets Lua collect the value; a closed state, or one whose stack
  // cannot grow, is left untouched.
  if (!IsStateOpen() || !lua_checkstack(state, 2)) return;
  lua_pushlightuserdata(state, this);
  lua_pushnil(state);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

bool TLuaObjectWrapper::Push() const {
  // The main thread may be deep inside a call of its own; make room there.
  if (!IsStateOpen() || !lua_checkstack(state, 4)) return false;
  lua_pushlightuserdata(state, const_cast<TLuaObjectWrapper*>(this));
  lua_rawget(state, LUA_REGISTRYINDEX);
  return true;
}

lua_State* TLuaObjectWrapper::GetState() const { return IsStateOpen() ? state : nullptr; }

// --- TLuaFunction ---

void TLuaFunction::Call(int resultCount) {
  lua_State* L = GetState();
  if (!Push()) return;
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  // The function is moved to the script's current state, which may be another thread than L, and
  // is called there with no arguments.
  if (TScript* script = FindLuaScript(L)) {
    lua_State* target = script->GetState();
    if (target != L) lua_xmove(L, target, 1);
    script->RunFunction(0, resultCount);
    return;
  }
  // _ALERT is inserted below the function to serve as message handler; after the pcall the stack
  // holds the handler and one result, both popped.
  GetLuaGlobal(L, "_ALERT");
  lua_insert(L, -2);
  const int handler = lua_gettop(L) - 1;
  lua_pcall(L, 0, 1, handler);
  lua_pop(L, 2);  // the result (or error value) and the handler
}

// --- TLuaTable ---

namespace {

// With the table and a key on top: leaves table[key] in their place when it
// is not nil, else nothing.
bool FinishLookup(lua_State* L) {
  // The table lies below the key; afterwards it lies below the looked-up value and is removed.
  PushIndexed(L, -2);
  lua_remove(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

}  // namespace

bool TLuaTable::PushField(const TString& key) const {
  if (!Push()) return false;
  LuaPush(GetState(), key);
  return FinishLookup(GetState());
}

bool TLuaTable::PushAt(double index) const {
  if (!Push()) return false;
  lua_pushnumber(GetState(), index);
  return FinishLookup(GetState());
}

TString TLuaTable::GetString(const TString& key, const TString& fallback) const {
  if (!IsStateOpen()) return fallback;
  // The top is restored only after LuaToString has copied the text, so the value outlives the pop.
  TLuaStackTop top(GetState());
  return PushField(key) ? LuaToString(GetState(), -1) : fallback;
}

TString TLuaTable::GetStringAt(double index, const TString& fallback) const {
  if (!IsStateOpen()) return fallback;
  TLuaStackTop top(GetState());
  return PushAt(index) ? LuaToString(GetState(), -1) : fallback;
}

double TLuaTable::GetNumber(const TString& key, double fallback) const {
  if (!IsStateOpen()) return fallback;
  TLuaStackTop top(GetState());
  return PushField(key) ? LuaToNumber(GetState(), -1) : fallback;
}

double TLuaTable::GetNumberAt(double index, double fallback) const {
  if (!IsStateOpen()) return fallback;
  TLuaStackTop top(GetState());
  return PushAt(index) ? LuaToNumber(GetState(), -1) : fallback;
}

int32_t TLuaTable::GetInt(const TString& key, int32_t fallback) const {
  return ClampToInt(GetNumber(key, fallback));
}

TLuaTable* TLuaTable::GetTableAt(double index) const {
  if (!IsStateOpen()) return nullptr;
  lua_State* L = GetState();
  TLuaStackTop top(L);
  // PushAt leaves only the entry on the stack; the new wrapper anchors it and pops it.
  if (!PushAt(index) || !lua_istable(L, -1)) return nullptr;
  return new TLuaTable(L);
}

TColor TLuaTable::GetColorAt(double index, const TColor& fallback) const {
  if (!IsStateOpen()) return fallback;
  lua_State* L = GetState();
  TLuaStackTop top(L);
  if (!PushAt(index) || !lua_istable(L, -1)) return fallback;
  const float defaults[4] = {fallback.r, fallback.g, fallback.b, fallback.a};
  float parts[4];
  for (int i = 0; i < 4; ++i) {
    lua_rawgeti(L, -1, i + 1);
    // A missing element takes the fallback's component, unlike PopLuaColor, which gives 0; any
    // other non-number still converts to 0.
    parts[i] = lua_isnil(L, -1) ? defaults[i] : static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  return TColor(parts[0], parts[1], parts[2], parts[3]);
}

int32_t TLuaTable::GetLength() const {
  if (!Push()) return 0;
  lua_State* L = GetState();
  const size_t length = lua_objlen(L, -1);
  lua_pop(L, 1);
  // lua_objlen answers size_t; lengths past the int32_t range clamp to its maximum.
  return length > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                            : static_cast<int32_t>(length);
}

void TLuaTable::AttachToScript() {
  // FindLuaScript answers null for a null state, so a closed wrapper attaches nowhere.
  if (TScript* script = FindLuaScript(GetState())) script->AttachTempWrapper(this);
}

}  // namespace RE50
