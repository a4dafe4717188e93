/*
 * Tests the Lua 5.1 binding layer, in which BindLuaFunction and its relatives wrap plain C++
 * functions and members. Arguments are converted from Lua values, results are pushed back, and
 * exceptions or requested errors become Lua errors. Each fixture test gets a fresh state and
 * records what bound functions received as text in gReceived. TLuaTable, TLuaFunction and
 * TWindowStyle are checked for defaults on missing or mistyped values, for leaving the stack as
 * they found it, and for doing nothing once their state is closed. The script tests use a
 * TScript's own state instead.
 */
#include "core/lua/lua_binding.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/lua/lua_coroutine.h"
#include "core/lua/script.h"
#include "core/lua/window_style.h"
#include "tests/lua/lua_test_support.h"

namespace RE50 {
namespace {

// What the bound functions received, as text.
std::vector<std::string> gReceived;

void TakeBool(bool value) { gReceived.push_back(value ? "true" : "false"); }
void TakeString(TString value) { gReceived.push_back(std::string("[") + value.CStr() + "]"); }
void TakeInt(int32_t value) { gReceived.push_back(std::to_string(value)); }
int32_t Add(int32_t a, int32_t b) { return a + b; }
TString Join(const TString& a, const TString& b) { return a + "+" + b; }
bool Not(bool value) { return !value; }
void Throw(TString text) { throw std::runtime_error(text.CStr()); }

class TFirstBase {
 public:
  virtual ~TFirstBase() = default;
  int32_t first = 1;
};

class TSecondBase {
 public:
  virtual ~TSecondBase() = default;
  int32_t Scaled(int32_t by) const { return value * by; }
  void Set(int32_t v) { value = v; }
  int32_t value = 7;
};

// A member of the second base needs the object pointer adjusted.
class TDerived : public TFirstBase, public TSecondBase {};

class LuaBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    gReceived.clear();
  }
  void TearDown() override {
    if (L != nullptr) lua_close(L);
  }
  void Do(const char* chunk) { ASSERT_EQ(luaL_dostring(L, chunk), 0) << lua_tostring(L, -1); }
  // Wraps the expression in tostring so any value comes back as text, then clears the stack so
  // each call starts empty.
  std::string Eval(const std::string& expression) {
    EXPECT_EQ(luaL_dostring(L, ("return tostring(" + expression + ")").c_str()), 0);
    std::string text = lua_tostring(L, -1);
    lua_settop(L, 0);
    return text;
  }

  TLuaTestFolder folder;
  lua_State* L = nullptr;
};

TEST_F(LuaBindingTest, ArgumentsConvertLikeLua) {
  BindLuaFunction(L, "TakeBool", TakeBool);
  BindLuaFunction(L, "TakeString", TakeString);
  BindLuaFunction(L, "TakeInt", TakeInt);
  // Lua truthiness: 0 and '' count as true, while nil, false and a missing argument count as
  // false.
  Do("TakeBool(0) TakeBool(nil) TakeBool(false) TakeBool('') TakeBool()");
  // nil and a table become an empty string, and numbers use Lua's text form, so 1.5 gives "[1.5]".
  Do("TakeString(3) TakeString({}) TakeString(nil) TakeString(1.5)");
  // Expected: truncation toward zero (2.9 → 2, -2.9 → -2), NaN and tables → 0, ±1e12 and infinity
  // clamped to the int32 limits, and '12' read as 12.
  Do("TakeInt(2.9) TakeInt(-2.9) TakeInt(0/0) TakeInt(1e12) TakeInt(-1e12) TakeInt(1/0) TakeInt('12') TakeInt({})");
  EXPECT_EQ(gReceived, (std::vector<std::string>{
                           "true", "false", "false", "true", "false",
                           "[3]", "[]", "[]", "[1.5]",
                           "2", "-2", "0", "2147483647", "-2147483648", "2147483647", "12", "0"}));
}

TEST_F(LuaBindingTest, ResultsArePushedAsLuaValues) {
  BindLuaFunction(L, "Add", Add);
  BindLuaFunction(L, "Not", Not);
  lua_newtable(L);
  // Stores Join into the table at index -1, the new table, before it becomes the global lib.
  BindLuaFunctionField(L, -1, "Join", Join);
  lua_setglobal(L, "lib");
  EXPECT_EQ(Eval("Add(2, 3) .. type(Add(1, 1))"), "5number");
  EXPECT_EQ(Eval("Not(0)"), "false");
  // The number 2 arrives as the TString "2", so Join gives "a+2".
  EXPECT_EQ(Eval("lib.Join('a', 2)"), "a+2");
  EXPECT_EQ(Eval("select('#', TakeBool and 1 or nil)"), "1");
}

TEST_F(LuaBindingTest, ExceptionsOfBoundFunctionsBecomeLuaErrors) {
  BindLuaFunction(L, "Throw", Throw);
  EXPECT_EQ(Eval("select(2, pcall(Throw, 'plain'))"), "plain");
  // Also on a coroutine's fiber: the exception stops at the trampoline.
  InstallFiberCoroutines(L);
  // The first resume parks inside pcall(coroutine.yield). The second returns from it, and Throw's
  // exception must then end the coroutine as an ordinary Lua error.
  Do("co = coroutine.create(function() pcall(coroutine.yield) Throw('in fiber') end) coroutine.resume(co)");
  EXPECT_EQ(Eval("select(2, coroutine.resume(co)) .. ' ' .. coroutine.status(co)"), "in fiber dead");
}

// Owns objects with destructors and asks for a Lua error: the error must be
// raised only once they are gone.
int gDestroyedBeforeRaise = 0;
struct TCounted {
  ~TCounted() { ++gDestroyedBeforeRaise; }
};

// A numeric first argument takes the argument-error path and anything else the formatted one; both
// return rather than raise.
int FailOwning(lua_State* L) {
  TCounted counted;
  const std::string owned(100, 'x');
  if (lua_isnumber(L, 1)) return PushLuaArgError(L, 1, ("string expected, " + owned.substr(0, 3)).c_str());
  return PushLuaError(L, "failed with %s", lua_tostring(L, 1));
}

TEST_F(LuaBindingTest, ErrorsAskedForByBoundFunctionsAreRaisedAfterTheirFrameEnds) {
  BindLuaFunction(L, "FailOwning", FailOwning);
  // Registered straight through GuardedLuaFunction instead of BindLuaFunction; the error it yields
  // has the same form.
  lua_register(L, "FailPlain", GuardedLuaFunction<FailOwning>);
  // Each of the three failing calls below destroys one TCounted, so the count ends at 3.
  gDestroyedBeforeRaise = 0;
  EXPECT_EQ(Eval("select(2, pcall(FailOwning, 'text'))"), "failed with text");
  EXPECT_EQ(gDestroyedBeforeRaise, 1);
  // Called from a Lua function, the message carries that function's chunk and line, plus the bound
  // name for argument errors.
  EXPECT_EQ(Eval("select(2, pcall(function() FailOwning(1) end))"),
            "[string \"return tostring(select(2, pcall(function() ...\"]:1: bad argument #1 to 'FailOwning' "
            "(string expected, xxx)");
  EXPECT_EQ(Eval("select(2, pcall(function() FailPlain('plain') end))"),
            "[string \"return tostring(select(2, pcall(function() ...\"]:1: failed with plain");
  EXPECT_EQ(gDestroyedBeforeRaise, 3);
}

TEST_F(LuaBindingTest, MembersCallTheirObjectThroughEveryBase) {
  TDerived object;
  // Scaled and Set belong to TSecondBase, which follows TFirstBase inside TDerived, so the call
  // needs the adjusted address; first staying 1 shows nothing was written into the first base.
  BindLuaMember(L, "Scaled", &object, &TSecondBase::Scaled);
  BindLuaMember(L, "Set", &object, &TSecondBase::Set);
  Do("Set(6)");
  EXPECT_EQ(object.value, 6);
  EXPECT_EQ(object.first, 1);
  EXPECT_EQ(Eval("Scaled(2)"), "12");
}

TEST_F(LuaBindingTest, TableGettersWithDefaultsAndColors) {
  Do("t = {name = 'box', size = 2.75, count = 1e20, flag = true, sub = {1, 0.5}, bad = 'x', [2] = 'two', [3] = 3}");
  lua_getglobal(L, "t");
  // Takes the table from the top of the stack and pops it, as the next check shows.
  TLuaTable table(L);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(table.GetString("name", "none"), "box");
  // Numbers read as their text, a present boolean gives "", and only an absent key gives the
  // default.
  EXPECT_EQ(table.GetString("size", "none"), "2.75");
  EXPECT_EQ(table.GetString("flag", "none"), "");
  EXPECT_EQ(table.GetString("absent", "none"), "none");
  EXPECT_EQ(table.GetNumber("size", -1), 2.75);
  // A non-numeric string reads as 0 rather than the default.
  EXPECT_EQ(table.GetNumber("name", -1), 0);
  EXPECT_EQ(table.GetNumber("absent", -1), -1);
  EXPECT_EQ(table.GetInt("size", -1), 2);
  // 1e20 clamps to the int32 maximum, just as 2.75 truncates to 2.
  EXPECT_EQ(table.GetInt("count", -1), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(table.GetStringAt(2, "none"), "two");
  EXPECT_EQ(table.GetNumberAt(3, 0), 3);
  // Key 1 is unset, so the length is 0 despite [2] and [3]; once t[1] is set it becomes 3.
  EXPECT_EQ(table.GetLength(), 0);
  Do("t[1] = {1, 0.5}");
  // {1, 0.5} fills blue with 0 and alpha with 1, while the string at index 2 gives the default.
  EXPECT_TRUE(table.GetColorAt(1, TColor(0, 0, 0, 1)).Equals(TColor(1, 0.5f, 0, 1)));
  EXPECT_TRUE(table.GetColorAt(2, TColor(0, 0, 0, 1)).Equals(TColor(0, 0, 0, 1)));
  EXPECT_EQ(table.GetLength(), 3);
  std::unique_ptr<TLuaTable> sub(table.GetTableAt(1));
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->GetLength(), 2);
  EXPECT_EQ(table.GetTableAt(2), nullptr);
  EXPECT_EQ(lua_gettop(L), 0);

  lua_pushstring(L, "hello");
  // Any value can be wrapped: the string's length is 5, and keyed reads on a non-table give the
  // default.
  TLuaTable text(L);
  EXPECT_EQ(text.GetLength(), 5);
  EXPECT_EQ(text.GetString("len", "not a table"), "not a table");
}

TEST_F(LuaBindingTest, FailingIndexMetamethodGivesTheDefault) {
  Do("t = setmetatable({}, {__index = function(_, k) if k == 'ok' then return 'inherited' end error('no') end})");
  lua_getglobal(L, "t");
  TLuaTable table(L);
  EXPECT_EQ(table.GetString("ok", "none"), "inherited");
  // The metamethod's error is caught, and the default comes back with the stack still empty.
  EXPECT_EQ(table.GetString("broken", "none"), "none");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaBindingTest, CopiedTablesAnchorIndependently) {
  Do("t = {answer = 42}");
  lua_getglobal(L, "t");
  auto first = std::make_unique<TLuaTable>(L);
  // Each copy holds its own anchor, so second still reaches the table after the global and first
  // are gone and a full collection has run.
  TLuaTable second(*first);
  Do("t = nil");
  first.reset();
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(second.GetInt("answer", 0), 42);
}

TEST_F(LuaBindingTest, WrappersThatOutliveTheirStateDoNothing) {
  Do("t = {answer = 42} function f() end");
  lua_getglobal(L, "t");
  TLuaTable table(L);
  lua_getglobal(L, "f");
  TLuaFunction function(L);
  lua_close(L);
  L = nullptr;
  EXPECT_FALSE(table.IsStateOpen());
  EXPECT_EQ(table.GetState(), nullptr);
  EXPECT_FALSE(table.Push());
  EXPECT_EQ(table.GetInt("answer", -1), -1);
  EXPECT_TRUE(table.GetColorAt(1, TColor(1, 1, 1, 1)).Equals(TColor(1, 1, 1, 1)));
  EXPECT_EQ(table.GetTableAt(1), nullptr);
  EXPECT_EQ(table.GetLength(), 0);
  TLuaTable copy(table);
  EXPECT_FALSE(copy.Push());
  // Calls, pushes and copies on a closed state do nothing, and every read returns its default.
  function.Call(0);
  table.AttachToScript();  // no script to hand it to: nothing happens
}

TEST_F(LuaBindingTest, StackTopIsRestoredOnEveryWayOut) {
  lua_pushinteger(L, 1);
  {
    // Records the top and restores it at scope end, so 2 and 3 are dropped.
    TLuaStackTop top(L);
    lua_pushinteger(L, 2);
    lua_pushinteger(L, 3);
  }
  EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaBindingTest, FunctionCallWithoutAScriptIsProtected) {
  Do("function ok() ran = true return 1 end function bad() error('kaput', 0) end");
  lua_getglobal(L, "ok");
  TLuaFunction ok(L);
  lua_getglobal(L, "bad");
  TLuaFunction bad(L);
  lua_pushnumber(L, 5);
  // Wraps a plain number; calling it must neither raise nor leave anything on the stack.
  TLuaFunction notAFunction(L);
  ok.Call(0);
  bad.Call(1);
  notAFunction.Call(0);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(Eval("ran"), "true");
  EXPECT_EQ(folder.LogLines(), std::vector<std::string>{});  // this bare state has no _ALERT

  // With _ALERT defined, a failed Call hands it the error message, and level 0 keeps 'kaput' free
  // of a location prefix.
  lua_register(L, "_ALERT", [](lua_State* S) {
    gReceived.push_back(lua_tostring(S, -1));
    return 0;
  });
  bad.Call(0);
  EXPECT_EQ(gReceived, std::vector<std::string>{"kaput"});
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaBindingTest, FunctionCallWithAScriptRunsOnItAndMayStartACoroutine) {
  TScript script;
  lua_State* S = script.GetState();
  ASSERT_EQ(luaL_dostring(S, "function start() return function() coroutine.yield() end end"), 0);
  lua_getglobal(S, "start");
  TLuaFunction start(S);
  // start returns a yielding function, and the script ends up suspended on a different state with
  // a lateness set.
  start.Call(1);
  EXPECT_TRUE(script.IsSuspended());
  EXPECT_NE(script.GetState(), S);
  EXPECT_NE(script.GetLateness(), -1);
}

TEST_F(LuaBindingTest, AttachedWrappersLiveUntilTheScriptEntersLuaAgain) {
  TScript script;
  lua_State* S = script.GetState();
  // held is weak-valued, so held[1] survives a collection only while something else anchors it.
  ASSERT_EQ(luaL_dostring(S, "held = setmetatable({}, {__mode = 'v'}) held[1] = {}"), 0);
  lua_getglobal(S, "held");
  lua_rawgeti(S, -1, 1);
  auto* attached = new TLuaTable(S);
  lua_pop(S, 1);
  // The test never deletes attached. The script keeps its anchor through the first collection and
  // releases it on the next DoLuaString, so the second collection clears held[1].
  attached->AttachToScript();
  lua_gc(S, LUA_GCCOLLECT, 0);
  script.DoLuaString("return held[1] ~= nil", -1, 1);  // entering Lua releases it
  EXPECT_TRUE(script.PopBool());
  lua_gc(S, LUA_GCCOLLECT, 0);
  script.DoLuaString("return held[1] == nil", -1, 1);
  EXPECT_TRUE(script.PopBool());
}

}  // namespace
}  // namespace RE50

namespace RE50 {
namespace {

// Lookups try style, then gCurrentDefaultStyle and its parents, skipping style's own parent.
// GetBool on 'yes' gives false and logs a line, and GetTable wraps the string 'big', whose length
// is 3.
TEST_F(LuaBindingTest, WindowStyleFallsBackToTheDefaultStyleChain) {
  Do("style = {color = {1, 0, 0, 1}, label = 'own', parent = {size = 99}}\n"
     "gCurrentDefaultStyle = {size = 3, parent = {font = 'big', flag = 'yes', action = function() end}}\n"
     "gCurrentDefaultStyle.parent.parent = gCurrentDefaultStyle  -- a loop must not hang the lookup");
  lua_getglobal(L, "style");
  TLuaTable table(L);
  TWindowStyle style(&table);
  EXPECT_TRUE(style.GetColor("color", TColor()).Equals(TColor(1, 0, 0, 1)));
  EXPECT_EQ(style.GetString("label", "none"), "own");
  EXPECT_EQ(style.GetNumber("size", -1), 3);  // the default style, not the own parent
  EXPECT_EQ(style.GetString("font", "none"), "big");
  EXPECT_EQ(style.GetNumber("absent", -1), -1);
  EXPECT_TRUE(style.GetColor("label", TColor(0, 0, 1, 1)).Equals(TColor(0, 0, 1, 1)));
  EXPECT_FALSE(style.GetBool("flag", true));
  EXPECT_EQ(folder.LogLines(), std::vector<std::string>{"PopBool used on lua string yes"});
  std::unique_ptr<TLuaFunction> action(style.GetFunction("action"));
  EXPECT_TRUE(action);
  std::unique_ptr<TLuaTable> font(style.GetTable("font"));  // wraps whatever was found
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetLength(), 3);
  EXPECT_EQ(style.GetTable("absent"), nullptr);
  EXPECT_EQ(lua_gettop(L), 0);

  // Without the default the style's own parent chain is used.
  table.Push();
  // With false, style's own parent chain is searched instead, giving 99.
  ASSERT_TRUE(TWindowStyle::Find(L, "size", false));
  EXPECT_EQ(lua_tonumber(L, -1), 99);
  lua_settop(L, 0);
  // A value on top that is not a table reads the global of the key's name.
  lua_pushnil(L);
  ASSERT_TRUE(TWindowStyle::Find(L, "style", true));
  EXPECT_TRUE(lua_istable(L, -1));
  lua_settop(L, 0);
  // A null table gives the default for every read.
  TWindowStyle none(nullptr);
  EXPECT_EQ(none.GetNumber("size", 5), 5);
}

}  // namespace
}  // namespace RE50
