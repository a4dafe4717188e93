#include "core/lua/lua_coroutine.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <string>

#include "core/lua/lua_binding.h"

namespace RE50 {
namespace {

// Calls its first argument from C with the remaining ones: a C boundary that
// stock Lua 5.1 cannot yield across.
int CallFromC(lua_State* L) {
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// An engine function that parks the coroutine, as a message wait would.
int WaitFromC(lua_State* L) { return YieldLuaCoroutine(L, lua_gettop(L)); }

int gUnwound = 0;

// Parks with objects on its C stack; one of them touches the coroutine when
// it is destroyed, so the coroutine must still be whole while its fiber
// unwinds.
int WaitHoldingFromC(lua_State* L) {
  TLuaStackTop top(L);
  struct TCount {
    ~TCount() { ++gUnwound; }
  } count;
  const std::string owned(1000, 'x');
  lua_pushlstring(L, owned.data(), owned.size());
  return YieldLuaCoroutine(L, 0);
}

void RegisterWaits(lua_State* L) {
  lua_register(L, "waitc", GuardedLuaFunction<WaitFromC>);
  lua_register(L, "waitholding", GuardedLuaFunction<WaitHoldingFromC>);
}

class LuaCoroutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    InstallFiberCoroutines(L);
    lua_register(L, "callc", CallFromC);
    RegisterWaits(L);
  }
  void TearDown() override {
    if (L != nullptr) lua_close(L);
  }

  // Runs a chunk that answers a string; the failure text otherwise.
  std::string Run(const char* chunk) {
    if (luaL_dostring(L, chunk) != 0) {
      std::string message = lua_tostring(L, -1);
      lua_pop(L, 1);
      return "error: " + message;
    }
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no text)";
    lua_settop(L, 0);
    return result;
  }

  lua_State* L = nullptr;
};

TEST_F(LuaCoroutineTest, YieldsAcrossEveryKindOfCBoundary) {
  struct TCase {
    const char* where;
    const char* body;  // yields "a" somewhere inside, then answers the value it was resumed with
  };
  const TCase cases[] = {
      {"pcall", "local ok, v = pcall(function() return coroutine.yield('a') end) return v"},
      {"C callback", "return callc(function(x) return coroutine.yield(x) end, 'a')"},
      {"C function", "return waitc('a')"},
      {"metamethod", "local t = setmetatable({}, {__index = function(_, k) return coroutine.yield(k) end}) return t.a"},
      {"table.sort comparator",
       "local got local t = {2, 1} table.sort(t, function(x, y) got = got or coroutine.yield('a') return x < y end)"
       " return got"},
      {"nested pcall in C callback",
       "return select(2, pcall(callc, function() return select(2, pcall(coroutine.yield, 'a')) end))"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.where);
    std::string chunk = std::string("local co = coroutine.create(function() ") + c.body +
                        " end)\n"
                        "local ok1, y = coroutine.resume(co)\n"
                        "local s1 = coroutine.status(co)\n"
                        "local ok2, r = coroutine.resume(co, 'back')\n"
                        "return tostring(ok1) .. y .. s1 .. tostring(ok2) .. tostring(r) .. coroutine.status(co)";
    EXPECT_EQ(Run(chunk.c_str()), "trueasuspendedtruebackdead");
  }
}

TEST_F(LuaCoroutineTest, ValuesAndStatusesFollowLuaRules) {
  EXPECT_EQ(Run("local outer\n"
                "local inner = coroutine.create(function()\n"
                "  local s = coroutine.status(outer) .. coroutine.status(coroutine.running())\n"
                "  coroutine.yield(s)\n"
                "end)\n"
                "outer = coroutine.create(function(a, b)\n"
                "  local _, s = coroutine.resume(inner)\n"
                "  local c, d = coroutine.yield(a + b, s)\n"
                "  return c .. d, select('#', coroutine.yield())\n"
                "end)\n"
                "local _, sum, s = coroutine.resume(outer, 1, 2)\n"
                "local _, none = coroutine.resume(outer, 'c', 'd')\n"
                "local _, cd, n = coroutine.resume(outer, nil, nil, nil)\n"
                "return sum .. s .. tostring(none) .. cd .. n"),
            "3normalrunningnilcd3");
  EXPECT_EQ(Run("local co co = coroutine.create(function() return coroutine.resume(co) end)\n"
                "local ok, inner, message = coroutine.resume(co)\n"
                "local again, dead = coroutine.resume(co)\n"
                "return tostring(inner) .. message .. '|' .. tostring(again) .. dead"),
            "falsecannot resume running coroutine|falsecannot resume dead coroutine");
}

TEST_F(LuaCoroutineTest, ErrorsEndTheCoroutineAndReachTheResumer) {
  EXPECT_EQ(Run("local co = coroutine.create(function() pcall(coroutine.yield) error('boom', 0) end)\n"
                "coroutine.resume(co)\n"
                "local ok, message = coroutine.resume(co)\n"
                "return tostring(ok) .. message .. coroutine.status(co)"),
            "falseboomdead");
  EXPECT_EQ(Run("local f = coroutine.wrap(function() callc(error, 'wrapped', 0) end)\n"
                "local ok, message = pcall(f)\n"
                "return message"),
            "wrapped");
  EXPECT_EQ(Run("return select(2, pcall(coroutine.yield, 1))"), "attempt to yield across metamethod/C-call boundary");
}

TEST_F(LuaCoroutineTest, ParkedCoroutineCalledFromOutsideCannotSwitchAway) {
  lua_State* co = NewLuaCoroutine(L, 0);
  luaL_loadstring(co, "waitc() return 'done'");
  ASSERT_EQ(ResumeLuaCoroutine(co, 0), LUA_YIELD);
  EXPECT_EQ(GetLuaCoroutineStatus(co), LUA_YIELD);
  EXPECT_FALSE(IsLuaCoroutineActive(co));
  // An engine call into the parked coroutine runs on the caller's stack; a
  // yield there must fail instead of switching that stack away.
  luaL_loadstring(co, "coroutine.yield()");
  ASSERT_NE(lua_pcall(co, 0, 0, 0), 0);
  EXPECT_STREQ(lua_tostring(co, -1), "[string \"coroutine.yield()\"]:1: attempt to yield across metamethod/C-call boundary");
  lua_pop(co, 1);
  ASSERT_EQ(ResumeLuaCoroutine(co, 0), 0);
  EXPECT_STREQ(lua_tostring(co, -1), "done");
  lua_pop(L, 1);
}

TEST_F(LuaCoroutineTest, CollectedParkedCoroutinesGiveTheirStacksBack) {
  // Each fiber holds two mappings; far more parked coroutines than the
  // process may map at once are made here, so their stacks must be freed
  // when the coroutines are collected.
  EXPECT_EQ(Run("for i = 1, 40000 do\n"
                "  local co = coroutine.create(function() coroutine.yield() end)\n"
                "  assert(coroutine.resume(co))\n"
                "  if i % 500 == 0 then collectgarbage() end\n"
                "end\n"
                "return 'ok'"),
            "ok");
}

TEST_F(LuaCoroutineTest, ParkedCoroutinesUnwindWhenCollectedOrClosed) {
  gUnwound = 0;
  EXPECT_EQ(Run("for i = 1, 3 do\n"
                "  local co = coroutine.create(function() callc(waitholding) end)\n"
                "  assert(coroutine.resume(co))\n"
                "end\n"
                "collectgarbage()\n"
                "return 'ok'"),
            "ok");
  EXPECT_EQ(gUnwound, 3);
  // Still referenced when the state closes.
  EXPECT_EQ(Run("kept = coroutine.create(function() pcall(waitholding) end)\n"
                "assert(coroutine.resume(kept))\n"
                "return coroutine.status(kept)"),
            "suspended");
  EXPECT_EQ(gUnwound, 3);
  lua_close(L);
  L = nullptr;
  EXPECT_EQ(gUnwound, 4);
}

TEST_F(LuaCoroutineTest, CloseUnwindsAParkedCoroutineAtOnce) {
  gUnwound = 0;
  lua_State* co = NewLuaCoroutine(L, 0);
  lua_getglobal(co, "waitholding");
  ASSERT_EQ(ResumeLuaCoroutine(co, 0), LUA_YIELD);
  CloseLuaCoroutine(co);
  EXPECT_EQ(gUnwound, 1);
  EXPECT_EQ(ResumeLuaCoroutine(co, 0), LUA_ERRRUN);
  EXPECT_STREQ(lua_tostring(co, -1), "cannot resume dead coroutine");
  lua_settop(L, 0);
}

TEST(LuaPlainCoroutineTest, PlainCoroutinesKeepStockLimits) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  RegisterWaits(L);
  lua_State* co = NewLuaCoroutine(L, -1);
  luaL_loadstring(co, "local ok, m = pcall(coroutine.yield) coroutine.yield(m) return waitc('from C')");
  ASSERT_EQ(ResumeLuaCoroutine(co, 0), LUA_YIELD);
  EXPECT_EQ(GetLuaCoroutineYieldCount(co), 1);
  EXPECT_STREQ(lua_tostring(co, -1), "attempt to yield across metamethod/C-call boundary");
  lua_settop(co, 0);
  // An engine function called straight from Lua may still yield.
  ASSERT_EQ(ResumeLuaCoroutine(co, 0), LUA_YIELD);
  EXPECT_STREQ(lua_tostring(co, -1), "from C");
  lua_settop(co, 0);
  lua_pushstring(co, "back");
  ASSERT_EQ(ResumeLuaCoroutine(co, 1), 0);
  EXPECT_STREQ(lua_tostring(co, -1), "back");
  lua_close(L);
}

}  // namespace
}  // namespace RE50
