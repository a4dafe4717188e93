// The window scripting host: a message delivered to a screen that waits for
// it in the script's coroutine (WaitForMessage) and its way back to the
// next wait, against the bare fiber resume-and-yield round trip underneath;
// and screens of 200 windows built from Lua tables.
#include <benchmark/benchmark.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include "core/lua/lua_binding.h"
#include "core/lua/lua_coroutine.h"
#include "core/lua/script.h"
#include "core/ui/message.h"
#include "core/ui/window.h"
#include "core/ui/window_script.h"

namespace RE50 {
namespace {

void BM_MessageToWaitingScreen(benchmark::State& state) {
  TWindowScript script(nullptr);
  script.DoLuaString("return function() while true do local m = WaitForMessage() gLast = m end end");
  if (script.GetWaitState() != TWindowScript::kWaiting) state.SkipWithError("the screen does not wait");
  for (auto _ : state) {
    script.OnScriptMessage(new TMessage(kButtonPress, "ok", nullptr), nullptr);
  }
  if (script.GetWaitState() != TWindowScript::kWaiting) state.SkipWithError("the screen stopped waiting");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageToWaitingScreen);

void BM_BareFiberRoundTrip(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  InstallFiberCoroutines(L);
  lua_State* co = NewLuaCoroutine(L, 0);
  luaL_loadstring(co, "while true do coroutine.yield() end");
  for (auto _ : state) {
    if (ResumeLuaCoroutine(co, 0) != LUA_YIELD) state.SkipWithError("coroutine ended");
    lua_settop(co, 0);
  }
  lua_close(L);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareFiberRoundTrip);

void BM_Screen200WindowsFromLua(benchmark::State& state) {
  TWindowScript script(nullptr);
  script.DoLuaString(
      "function BuildScreen() local t = {} for i = 1, 200 do "
      "  t[i] = Window{ name = 'w' .. i, x = i, y = i, w = 10, h = 10 } end "
      "  MakeDialog(t) end");
  for (auto _ : state) {
    auto* root = new TWindow("root");
    root->SetSize(800, 600);
    script.RunOnWindow(root, "BuildScreen()");
    if (root->GetChildren().Size() != 200) state.SkipWithError("the screen is not whole");
    delete root;
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Screen200WindowsFromLua);

}  // namespace
}  // namespace RE50
