#include "core/lua/window_style.h"

#include <lua5.1/lua.h>

namespace RE50 {

namespace {

// A "parent" chain that loops back on itself must end somewhere.
const int kMaxParentDepth = 64;

// With a table on top: walks it and its "parent" tables for the key. Leaves
// the found value on top and answers true, or leaves the stack as it was.
bool FindAlongParents(lua_State* L, const char* key) {
  const int top = lua_gettop(L);
  lua_pushvalue(L, -1);
  for (int depth = 0; depth < kMaxParentDepth && lua_istable(L, -1); ++depth) {
    if (PushLuaField(L, -1, key)) {
      lua_replace(L, top + 1);
      lua_settop(L, top + 1);
      return true;
    }
    lua_pop(L, 1);
    PushLuaField(L, -1, "parent");
    lua_remove(L, -2);
  }
  lua_settop(L, top);
  return false;
}

}  // namespace

bool TWindowStyle::Find(lua_State* L, const TString& key, bool useDefault) {
  const int top = lua_gettop(L);
  if (top == 0) return false;
  if (!lua_istable(L, -1)) {
    GetLuaGlobal(L, key.CStr());
    if (!lua_isnil(L, -1)) return true;
    lua_settop(L, top);
  } else if (!useDefault) {
    return FindAlongParents(L, key.CStr());
  } else if (PushLuaField(L, -1, key.CStr())) {
    return true;
  } else {
    lua_settop(L, top);
  }
  if (!useDefault) return false;
  GetLuaGlobal(L, "gCurrentDefaultStyle");
  if (FindAlongParents(L, key.CStr())) {
    lua_remove(L, -2);
    return true;
  }
  lua_settop(L, top);
  return false;
}

lua_State* TWindowStyle::Lookup(const TString& key) const {
  if (table == nullptr || !table->Push()) return nullptr;
  lua_State* L = table->GetState();
  if (Find(L, key, true)) return L;
  lua_pop(L, 1);
  return nullptr;
}

// Each getter reads and pops on the style table's own state, so the value is
// taken from where it was found even when a coroutine is current elsewhere.

double TWindowStyle::GetNumber(const TString& key, double fallback) const {
  if (table == nullptr || !table->IsStateOpen()) return fallback;
  TLuaStackTop top(table->GetState());
  lua_State* L = Lookup(key);
  return L != nullptr ? PopLuaNumber(L) : fallback;
}

TString TWindowStyle::GetString(const TString& key, const TString& fallback) const {
  if (table == nullptr || !table->IsStateOpen()) return fallback;
  TLuaStackTop top(table->GetState());
  lua_State* L = Lookup(key);
  return L != nullptr ? PopLuaString(L) : fallback;
}

TColor TWindowStyle::GetColor(const TString& key, const TColor& fallback) const {
  if (table == nullptr || !table->IsStateOpen()) return fallback;
  TLuaStackTop top(table->GetState());
  lua_State* L = Lookup(key);
  return L != nullptr ? PopLuaColor(L, fallback) : fallback;
}

bool TWindowStyle::GetBool(const TString& key, bool fallback) const {
  if (table == nullptr || !table->IsStateOpen()) return fallback;
  TLuaStackTop top(table->GetState());
  lua_State* L = Lookup(key);
  return L != nullptr ? PopLuaBool(L) : fallback;
}

TLuaTable* TWindowStyle::GetTable(const TString& key) const {
  if (table == nullptr || !table->IsStateOpen()) return nullptr;
  TLuaStackTop top(table->GetState());
  lua_State* L = Lookup(key);
  return L != nullptr ? new TLuaTable(L) : nullptr;
}

TLuaFunction* TWindowStyle::GetFunction(const TString& key) const {
  if (table == nullptr || !table->IsStateOpen()) return nullptr;
  TLuaStackTop top(table->GetState());
  lua_State* L = Lookup(key);
  return L != nullptr ? new TLuaFunction(L) : nullptr;
}

}  // namespace RE50
