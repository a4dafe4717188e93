// Costs of the Lua layer against the cheapest thing Lua can do from C: a
// lua_call of an empty C function.
#include <benchmark/benchmark.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include "core/lua/lua_binding.h"
#include "core/lua/lua_coroutine.h"

namespace RE50 {
namespace {

int Empty(lua_State*) { return 0; }
int32_t Add(int32_t a, int32_t b) { return a + b; }

lua_State* NewState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  InstallFiberCoroutines(L);
  return L;
}

void BM_PlainCallOfEmptyCFunction(benchmark::State& state) {
  lua_State* L = NewState();
  lua_pushcfunction(L, Empty);
  for (auto _ : state) {
    lua_pushvalue(L, 1);
    lua_call(L, 0, 0);
  }
  lua_close(L);
}
BENCHMARK(BM_PlainCallOfEmptyCFunction);

void BM_BoundCallThroughTrampoline(benchmark::State& state) {
  lua_State* L = NewState();
  PushLuaFunction(L, Add);
  for (auto _ : state) {
    lua_pushvalue(L, 1);
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    lua_call(L, 2, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  lua_close(L);
}
BENCHMARK(BM_BoundCallThroughTrampoline);

// One resume and the yield that hands control back, for a fiber coroutine
// and, for reference, a plain one.
void YieldResumeRoundTrip(benchmark::State& state, int cStackBytes) {
  lua_State* L = NewState();
  lua_State* co = NewLuaCoroutine(L, cStackBytes);
  luaL_loadstring(co, "while true do coroutine.yield() end");
  for (auto _ : state) {
    if (ResumeLuaCoroutine(co, 0) != LUA_YIELD) state.SkipWithError("coroutine ended");
    lua_settop(co, 0);
  }
  lua_close(L);
}
void BM_FiberYieldResumeRoundTrip(benchmark::State& state) { YieldResumeRoundTrip(state, 0); }
void BM_PlainYieldResumeRoundTrip(benchmark::State& state) { YieldResumeRoundTrip(state, -1); }
BENCHMARK(BM_FiberYieldResumeRoundTrip);
BENCHMARK(BM_PlainYieldResumeRoundTrip);

}  // namespace
}  // namespace RE50
