// A script's coroutine child, stepped once per frame by a task list.
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <string>
#include <vector>

#include "core/lua/lua_coroutine.h"
#include "core/lua/script.h"
#include "core/settings/settings.h"
#include "core/tasks/task.h"
#include "core/threads/mutex.h"
#include "tests/lua/lua_test_support.h"

namespace RE50 {
namespace {

// Counts its destructions, as the objects of an engine call would show
// whether its frame was unwound.
struct TCounted {
  explicit TCounted(int& count) : count(count) {}
  ~TCounted() { ++count; }
  int& count;
};

// Engine side of the fixture scripts: records their steps and offers the C++
// entry points they yield inside.
class TRecorder {
 public:
  void Step(TString text) { steps.push_back(text.CStr()); }

  // Calls a Lua function from C++ with the remaining arguments.
  int CallBack(lua_State* L) {
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
  }

  // Waits for the next frame inside the engine, as a message wait does.
  int WaitForFrame(lua_State* L) { return YieldLuaCoroutine(L, 0); }

  // Waits inside an engine call that owns objects, as a modal wait or a
  // loader call does.
  int WaitHolding(lua_State* L) {
    TCounted counted(destroyed);
    const std::string owned(1000, 'x');  // LeakSanitizer sees it if the frame is abandoned
    const int resumed = YieldLuaCoroutine(L, 0);
    Step(owned.substr(0, 1).c_str());
    return resumed;
  }

  // Waits while holding an engine lock.
  int WaitLocked(lua_State* L) {
    TScopedLock lock(mutex);
    return YieldLuaCoroutine(L, 0);
  }

  // Runs Lua text through the script from inside a call on its coroutine.
  int Nest(lua_State* L) {
    script->DoLuaString(lua_tostring(L, 1));
    return 0;
  }

  void Bind(lua_State* L) {
    BindLuaMember(L, "Step", this, &TRecorder::Step);
    BindLuaMember(L, "CallBack", this, &TRecorder::CallBack);
    BindLuaMember(L, "WaitForFrame", this, &TRecorder::WaitForFrame);
    BindLuaMember(L, "Nest", this, &TRecorder::Nest);
    BindLuaMember(L, "WaitHolding", this, &TRecorder::WaitHolding);
    BindLuaMember(L, "WaitLocked", this, &TRecorder::WaitLocked);
  }

  std::vector<std::string> steps;
  TScript* script = nullptr;
  int destroyed = 0;
  TMutex mutex;
};

class ScriptCoroutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("part.lua",
                 "Step('part before yield')\n"
                 "coroutine.yield()\n"
                 "Step('part after yield')\n");
    folder.Write("waiting.lua",
                 "Step('module before yield')\n"
                 "coroutine.yield()\n"
                 "Step('module after yield')\n"
                 "return {}\n");
    folder.Write("screen.lua",
                 "Step('screen start')\n"
                 "return function()\n"
                 "  Step('first step')\n"
                 "  dofile('part.lua')\n"
                 "  local ok, message = pcall(function()\n"
                 "    Step('pcall before yield')\n"
                 "    coroutine.yield()\n"
                 "    error('caught', 0)\n"
                 "  end)\n"
                 "  Step('pcall gave ' .. tostring(ok) .. ' ' .. message)\n"
                 "  CallBack(function(x)\n"
                 "    Step('callback before yield ' .. x)\n"
                 "    coroutine.yield()\n"
                 "    Step('callback after yield')\n"
                 "  end, 'arg')\n"
                 "  WaitForFrame()\n"
                 "  require('waiting')\n"
                 "  Nest(\"Step('engine text before yield') coroutine.yield() Step('engine text after yield')\")\n"
                 "  Step('last step')\n"
                 "end\n");
  }

  // Makes the script, owned by the task list, and binds the recorder.
  TScript* MakeScript() {
    auto* script = new TScript;
    recorder.script = script;
    recorder.Bind(script->GetState());
    tasks.Add(script);
    return script;
  }

  // Runs frames until the script stops being scheduled (at most limit).
  void RunFrames(TScript* script, int limit) {
    for (int frame = 1; frame <= limit && script->GetLateness() != -1; ++frame) {
      recorder.steps.push_back("-- frame " + std::to_string(frame));
      tasks.RunAll(kTaskPassUpdate);
    }
  }

  TLuaTestFolder folder;
  TRecorder recorder;
  TTaskList tasks;
};

TEST_F(ScriptCoroutineTest, ScreenYieldsInsideDofilePcallCallbacksRequireAndEngineTextOneStepPerFrame) {
  TScript* script = MakeScript();
  lua_State* own = script->GetState();
  ASSERT_TRUE(script->RunFile("screen.lua"));
  EXPECT_NE(script->GetState(), own);  // the coroutine child runs
  EXPECT_TRUE(script->IsSuspended());
  EXPECT_NE(script->GetLateness(), -1);  // scheduled
  RunFrames(script, 10);
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{
                                "screen start", "first step", "part before yield",
                                "-- frame 1", "part after yield", "pcall before yield",
                                "-- frame 2", "pcall gave false caught", "callback before yield arg",
                                "-- frame 3", "callback after yield",
                                "-- frame 4", "module before yield",
                                "-- frame 5", "module after yield", "engine text before yield",
                                "-- frame 6", "engine text after yield", "last step"}));
  EXPECT_EQ(script->GetLateness(), -1);
  EXPECT_EQ(script->GetState(), own);
  EXPECT_FALSE(script->IsSuspended());
  EXPECT_TRUE(folder.LogLines().empty());
}

TEST_F(ScriptCoroutineTest, WithNojitCoroutinesArePlainAndStopAtTheFirstCBoundary) {
  SetConfig("nojit", "1");
  TScript* script = MakeScript();
  ASSERT_TRUE(script->RunFile("screen.lua"));
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"screen start", "first step", "part before yield"}));
  EXPECT_NE(script->GetLateness(), -1);  // scheduled; the error shows at the next resume
  RunFrames(script, 10);
  EXPECT_EQ(script->GetLateness(), -1);
  // The yield inside dofile failed: the coroutine ended, and the log says why.
  EXPECT_EQ(folder.LogLines(),
            std::vector<std::string>{"Lua error: attempt to yield across metamethod/C-call boundary"});
  EXPECT_EQ(recorder.steps.size(), 4u);
  script->DoLuaString("return jit == nil", -1, 1);
  EXPECT_TRUE(script->PopBool());
}

TEST_F(ScriptCoroutineTest, ErrorInsideTheCoroutineEndsItAndIsLogged) {
  TScript* script = MakeScript();
  script->DoLuaString("return function() coroutine.yield() error('frozen screen') end");
  EXPECT_TRUE(script->IsSuspended());
  RunFrames(script, 5);
  EXPECT_EQ(script->GetLateness(), -1);
  EXPECT_FALSE(script->IsSuspended());
  EXPECT_EQ(folder.LogLines(), std::vector<std::string>{
                                   "Lua error: [string \"return function() coroutine.yield() error('...\"]:1: frozen screen"});
}

TEST_F(ScriptCoroutineTest, AFunctionHandedBackInsideTheRunningChildStartsAndReplacesIt) {
  TScript* script = MakeScript();
  script->DoLuaString(
      "return function()\n"
      "  Nest(\"return function() Step('replacement starts') coroutine.yield() Step('replacement goes on') end\")\n"
      "  Step('child survived')\n"
      "  WaitHolding()\n"
      "  Step('replaced child went on')\n"
      "end");
  // The replaced child's wait unwound at once: its objects are gone.
  EXPECT_EQ(recorder.destroyed, 1);
  RunFrames(script, 5);
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"replacement starts", "child survived", "-- frame 1",
                                                      "replacement goes on"}));
  EXPECT_EQ(script->GetLateness(), -1);

  // Also when the replacement ends at once, and when a second one replaces
  // the first from inside its own first run.
  recorder.steps.clear();
  script->DoLuaString(
      "return function()\n"
      "  Nest(\"return function() Step('quick one') end\")\n"
      "  Nest([[return function()\n"
      "    Nest(\"return function() Step('inner one') coroutine.yield() Step('inner goes on') end\")\n"
      "    Step('outer one') coroutine.yield() Step('outer goes on') end]])\n"
      "  coroutine.yield()\n"
      "  Step('replaced child went on')\n"
      "end");
  RunFrames(script, 5);
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"quick one", "inner one", "outer one", "-- frame 1",
                                                      "inner goes on"}));
  EXPECT_EQ(script->GetLateness(), -1);
  EXPECT_TRUE(folder.LogLines().empty());
}

TEST_F(ScriptCoroutineTest, DeletingTheScriptUnwindsAChildParkedInsideEngineCode) {
  {
    TScript script;
    recorder.Bind(script.GetState());
    script.DoLuaString("return function() WaitHolding() Step('never') end");
    ASSERT_TRUE(script.IsSuspended());
    EXPECT_EQ(recorder.destroyed, 0);
  }
  EXPECT_EQ(recorder.destroyed, 1);
  EXPECT_TRUE(recorder.steps.empty());
}

TEST_F(ScriptCoroutineTest, AYieldUnderAnEngineLockIsRefusedAndTheLockIsFree) {
  TScript* script = MakeScript();
  script->DoLuaString(
      "return function()\n"
      "  local ok, message = pcall(WaitLocked)\n"
      "  Step(tostring(ok) .. ' ' .. message)\n"
      "  coroutine.yield()\n"
      "  Step('still yields')\n"
      "end");
  EXPECT_EQ(recorder.mutex.GetLockCount(), 0);
  EXPECT_EQ(TMutex::GetThreadHeldLockCount(), 0);
  RunFrames(script, 5);
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"false attempt to yield while holding an engine lock",
                                                      "-- frame 1", "still yields"}));
  EXPECT_EQ(folder.LogLines(),
            std::vector<std::string>{"ERROR: Lua yield refused while the thread holds 1 engine lock level(s)"});
}

// A script host that takes calls on its parked coroutine for later.
class TInjectingScript : public TScript {
 public:
  bool InjectFunction(std::unique_ptr<TLuaFunction>& closure) override {
    lua_pop(GetState(), 1);
    taken = std::move(closure);
    return true;
  }
  std::unique_ptr<TLuaFunction> taken;
};

TEST_F(ScriptCoroutineTest, CallsOnAParkedChildAreWrappedIntoClosures) {
  TScript* script = MakeScript();
  script->DoLuaString("return function() coroutine.yield() Step('resumed') end");
  ASSERT_TRUE(script->IsSuspended());
  lua_State* co = script->GetState();

  // The base runs the wrapped call at once, on the coroutine's globals; a
  // yield from there is refused and logged instead of switching stacks.
  script->DoLuaString("Step('called while parked')");
  script->DoLuaString("coroutine.yield()");
  EXPECT_EQ(script->GetState(), co);
  EXPECT_TRUE(script->IsSuspended());
  auto lines = folder.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("attempt to yield across metamethod/C-call boundary"), std::string::npos) << lines[0];
  RunFrames(script, 5);
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"called while parked", "-- frame 1", "resumed"}));

  // An override takes the closure; it carries the call's own arguments.
  auto* injecting = new TInjectingScript;
  recorder.Bind(injecting->GetState());
  tasks.Add(injecting);
  injecting->DoLuaString("return function() coroutine.yield() end");
  lua_State* L = injecting->GetState();
  lua_getglobal(L, "Step");
  lua_pushstring(L, "taken for later");
  EXPECT_EQ(injecting->RunFunction(1, 0), 0);
  ASSERT_TRUE(injecting->taken);
  RunFrames(injecting, 5);
  injecting->taken->Call(0);
  EXPECT_EQ(recorder.steps.back(), "taken for later");
}

}  // namespace
}  // namespace RE50
