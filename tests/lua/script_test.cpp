/*
 * Exercises TScript, the engine's Lua host: what a new state holds, which loaders take source text
 * but refuse precompiled chunks, how RunFile and DoLuaString report errors through the log and the
 * script's own hooks, how compiled chunks are shared through the asset cache, and the global and
 * pop helpers. Each test builds its own TScript next to a TLuaTestFolder, which indexes written
 * scripts by bare name and whose log file the assertions read back. Eval turns any expression into
 * text, so most checks compare strings.
 */
#include "core/lua/script.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/lua/lua_coroutine.h"
#include "core/settings/settings.h"
#include "tests/lua/lua_test_support.h"

namespace RE50 {
namespace {

class ScriptTest : public ::testing::Test {
 protected:
  // Evaluates an expression on the script's current state, as text.
  std::string Eval(TScript& script, const std::string& expression) {
    // Asks for exactly one result, which PopString takes off again, so the stack is left as Eval
    // found it.
    script.DoLuaString(("return tostring(" + expression + ")").c_str(), -1, 1);
    return script.PopString().CStr();
  }

  // Constructed before any test body's script, so the log directory and script index exist first;
  // its destructor clears the log directory and config and removes the files.
  TLuaTestFolder folder;
};

TEST_F(ScriptTest, NewStateHasTheBuiltinsAndOnlyTheChosenLibraries) {
  TScript script;
  lua_State* L = script.GetState();
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(Eval(script, "_SCRIPT ~= nil"), "true");
  // Engine helpers and the few standard libraries a new state must offer.
  for (const char* present : {"_ALERT", "DebugOut", "toparams", "Dumptable", "DumpTable", "_Internal_DumpEntry",
                              "_Internal_DumpTable", "GetClosure", "coroutine", "package", "table", "string"}) {
    EXPECT_EQ(Eval(script, std::string(present) + " ~= nil"), "true") << present;
  }
  // These libraries are left out, so scripts get no file, process, math or debug access from a new
  // state.
  for (const char* absent : {"io", "os", "math", "debug", "jit"}) {
    EXPECT_EQ(Eval(script, std::string(absent) + " == nil"), "true") << absent;
  }
  EXPECT_EQ(Eval(script, "package.path"), TScript::kDefaultSearchPath);
  EXPECT_EQ(script.GetLateness(), -1);  // created unscheduled
  // Construction leaves nothing on the stack.
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, NoNativeModulesAndNoBytecodeFromFilesOrText) {
  TScript script;
  EXPECT_EQ(Eval(script, "package.loadlib"), "nil");
  EXPECT_EQ(Eval(script, "package.cpath"), "");
  // Only two searchers remain in package.loaders; the C-module ones are gone along with loadlib
  // and cpath.
  EXPECT_EQ(Eval(script, "#package.loaders"), "2");
  folder.Write("mod.lua", "return {answer = 42}");
  EXPECT_EQ(Eval(script, "require('mod').answer"), "42");
  // The failure text of a missing module names the file that was looked for, 'nomod.lua'.
  EXPECT_EQ(Eval(script, "select(2, pcall(require, 'nomod')):find('no file \\'nomod.lua\\'', 1, true) ~= nil"), "true");

  // A compiled chunk is refused by every way in, from a file or a string.
  lua_State* L = script.GetState();
  // Plain luaL_dostring, not DoLuaString, so string.dump runs directly on the state and its bytes
  // stay on top of the stack.
  luaL_dostring(L, "dumped = string.dump(function() return 1 end) return dumped");
  size_t length = 0;
  // Read with its length, since dumped bytecode is binary and may hold zero bytes.
  const char* dumped = lua_tolstring(L, -1, &length);
  folder.Write("compiled.lua", std::string(dumped, length));
  lua_pop(L, 1);
  // Pieces returns a reader that hands out size bytes per call, so load sees the chunk split into
  // 1-byte and 1000-byte pieces.
  script.DoLuaString(
      "function Pieces(text, size)\n"
      "  local at = 1\n"
      "  return function() local piece = text:sub(at, at + size - 1) at = at + size return piece end\n"
      "end");
  // Every refusal ends with this text after the chunk's name.
  const std::string refused = ": precompiled chunks are not loaded from files or text";
  struct TCase {
    const char* expression;
    std::string message;
  };
  // The name before the refusal follows the chunk name: loadstring's default gives "string",
  // "=named" gives "named", load's default gives "(load)" and "@piece.lua" gives "piece.lua".
  const TCase cases[] = {
      {"select(2, loadfile('compiled.lua'))", "cannot load compiled.lua" + refused},
      {"select(2, pcall(dofile, 'compiled.lua'))", "cannot load compiled.lua" + refused},
      {"select(2, pcall(require, 'compiled'))",
       "error loading module 'compiled' from file 'compiled.lua':\n\tcannot load compiled.lua" + refused},
      {"select(2, loadstring(dumped))", "cannot load string" + refused},
      {"select(2, loadstring(dumped, '=named'))", "cannot load named" + refused},
      {"select(2, load(Pieces(dumped, 1)))", "cannot load (load)" + refused},
      {"select(2, load(Pieces(dumped, 1000), '@piece.lua'))", "cannot load piece.lua" + refused},
      // Text still loads, whole or in pieces.
      {"loadstring('return 1')()", "1"},
      {"load(Pieces('return 2', 1))()", "2"},
      {"loadstring('return 3', '=three')()", "3"},
      {"select(2, loadfile())", "can't open NULL filename"},
      {"select(2, loadfile('absent.lua'))", "cannot open absent.lua: No such file or directory"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Eval(script, c.expression), c.message) << c.expression;
  }
  // RunFile refuses the compiled file as well.
  EXPECT_FALSE(script.RunFile("compiled.lua"));

  // Nor does engine text: it is refused while parsing.
  const size_t linesBefore = folder.LogLines().size();
  // The explicit length hands over every dumped byte.
  script.DoLuaString(dumped, static_cast<int32_t>(length));
  auto lines = folder.LogLines();
  ASSERT_EQ(lines.size(), linesBefore + 1);
  // DoLuaString's own report reads "Lua Error" with a capital E and ends with the phase, here
  // "when parsing".
  EXPECT_NE(lines.back().find("Lua Error: cannot load text" + refused + "\n\twhen parsing"), std::string::npos)
      << lines.back();
}

TEST_F(ScriptTest, RequireOfAModuleFileThatDoesNotLoadRaisesItsError) {
  // Run under LeakSanitizer: the searcher's own strings must not leak past
  // the error it raises.
  TScript script;
  // The module file has a syntax error, so the searcher finds it but cannot compile it.
  folder.Write("badmod.lua", "return = 1");
  EXPECT_EQ(Eval(script, "select(2, pcall(require, 'badmod'))"),
            "error loading module 'badmod' from file 'badmod.lua':\n\tbadmod.lua:1: unexpected symbol near '='");
  // With package.path no longer a string, require fails at once with a type message instead of
  // searching.
  script.DoLuaString("package.path = {}");
  EXPECT_EQ(Eval(script, "select(2, pcall(require, 'other'))"), "'package.path' must be a string");
}

TEST_F(ScriptTest, SearchPathIsSetAsDataNotAsSource) {
  TScript script;
  // A script's guard on the package table does not get in the way either.
  script.DoLuaString("package.path = nil setmetatable(package, {__newindex = function() error('guarded') end})");
  // The quote and semicolons would end a string literal and assign os if the path were pasted into
  // Lua source; os staying nil shows it was stored as data.
  const TString path = "x';os=1;y='/?.lua";
  script.SetSearchPath(path);
  EXPECT_EQ(Eval(script, "package.path"), path.CStr());
  EXPECT_EQ(Eval(script, "os"), "nil");
  EXPECT_EQ(script.GetSearchPath(), path);
}

TEST_F(ScriptTest, RunFileReportsMissingSyntaxAndRunErrors) {
  TScript script;
  // An empty name and a missing file both return false without a log line.
  EXPECT_FALSE(script.RunFile(""));
  EXPECT_FALSE(script.RunFile("missing.lua"));
  EXPECT_TRUE(folder.LogLines().empty());

  folder.Write("broken.lua", "x = = 1");
  // A syntax error gives one log line, prefixed "Lua error: " and naming the file and line.
  EXPECT_FALSE(script.RunFile("broken.lua"));
  auto lines = folder.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Lua error: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("broken.lua:1:"), std::string::npos) << lines[0];

  folder.Write("fails.lua", "error('bad start')");
  EXPECT_FALSE(script.RunFile("fails.lua"));
  lines = folder.LogLines();
  // Three lines: the earlier syntax error, the run error, then RunFile's own summary, whose 2 is
  // LUA_ERRRUN.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("bad start"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "Failed to run script fails.lua: 2");

  folder.Write("fine.lua", "ran = (ran or 0) + 1");
  EXPECT_TRUE(script.RunFile("fine.lua"));
  // ran is 1, so the file ran exactly once; the stack is empty afterwards.
  EXPECT_EQ(Eval(script, "ran"), "1");
  EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

TEST_F(ScriptTest, CompiledChunksAreSharedThroughTheAssetCacheWhileHeld) {
  TAssetManager assets;
  folder.Write("cached.lua", "value = 1");
  auto first = TScript::LoadScriptCode("cached.lua", "");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetLoadState(), kAssetLoaded);
  EXPECT_TRUE(first->IsKindOf(&TAsset::ClassId));
  EXPECT_STREQ(first->GetClassName(), "TScriptCode");
  // Load on a chunk that is already loaded returns false.
  EXPECT_FALSE(first->Load());
  // While first is held, the same name gives back the same shared object.
  EXPECT_EQ(TScript::LoadScriptCode("cached.lua", ""), first);
  // Dropping the only holder lets the next load read the rewritten file, which the run then shows
  // with value 2.
  first.reset();
  folder.Write("cached.lua", "value = 2");
  auto second = TScript::LoadScriptCode("cached.lua", "");
  ASSERT_TRUE(second);
  TScript script;
  ASSERT_TRUE(script.RunFile("cached.lua"));
  EXPECT_EQ(Eval(script, "value"), "2");

  // Another kind of asset under the name is not taken for a chunk.
  assets.RegisterAsset("other.lua", std::make_shared<TAsset>(), false);
  folder.Write("other.lua", "return 1");
  auto other = TScript::LoadScriptCode("other.lua", "");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->IsKindOf(&TScriptCode::ClassId));
}

TEST_F(ScriptTest, TheAssetManagerMakesScriptCodeForLuaFiles) {
  TAssetManager assets;
  // Registers the kind that makes TScriptCode for .lua files.
  RegisterScriptCodeAssetKind(assets);
  folder.Write("preload.lua", "preloaded = 7");
  // Without its extension, as asset lists name files.
  std::shared_ptr<TAsset> asset = assets.LoadAsset("preload", false, false);
  ASSERT_TRUE(asset);
  ASSERT_TRUE(asset->IsKindOf(&TScriptCode::ClassId));
  EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(assets.FindAsset("preload.lua"), asset);
  // RunFile is served the same chunk while the asset is held.
  EXPECT_EQ(TScript::LoadScriptCode("preload.lua", ""), asset);
  TScript script;
  ASSERT_TRUE(script.RunFile("preload.lua"));
  EXPECT_EQ(Eval(script, "preloaded"), "7");

  folder.Write("broken.lua", "x =");
  // A file that fails to compile makes no asset.
  EXPECT_FALSE(assets.LoadAsset("broken.lua", false, false));
}

TEST_F(ScriptTest, CompiledChunksCarryNoDebugInformation) {
  // The chunk name and both local names would appear in the bytes if debug information were kept.
  folder.Write("lines.lua", "local secret = 1\nfunction f() local inner = 2 error('x') end\n");
  TString errorText;
  auto code = TScript::LoadScriptCode("lines.lua", "", &errorText);
  ASSERT_TRUE(code);
  const std::string& bytes = code->GetBytes();
  for (const char* name : {"lines.lua", "secret", "inner"}) EXPECT_EQ(bytes.find(name), std::string::npos) << name;
  TScript script;
  ASSERT_TRUE(script.RunFile("lines.lua"));
  // The error is just "x": stripped code has no chunk name or line to put in front.
  EXPECT_EQ(Eval(script, "select(2, pcall(f))"), "x");  // no chunk name, no line

  folder.Write("bad.lua", "for");
  // The compile error still names the file and line, since the source is parsed before stripping.
  EXPECT_FALSE(TScript::LoadScriptCode("bad.lua", "", &errorText));
  EXPECT_NE(std::string(errorText.CStr()).find("bad.lua:1:"), std::string::npos);
  std::string stripped;
  // A chunk cut three bytes short is refused by StripLuaChunk.
  EXPECT_FALSE(StripLuaChunk(bytes.substr(0, bytes.size() - 3), stripped));
}

struct TErrorCase {
  const char* text;
  // Run through DoLuaString before text, so the hook is in place when the error happens.
  const char* handlerDefinition;  // run first; empty for none
  std::vector<std::string> logLines;
  // What tostring(seen) gives after the run; "nil" when the handler never set it.
  const char* handlerSaw;
};

TEST_F(ScriptTest, DoLuaStringErrorsFollowTheErrorPolicy) {
  // A parse error logs "DoLuaString <text> <message>" and hands the message alone to
  // LuaErrorMessage; a run-time error goes to _ALERT, which logs "Lua error: ..." instead.
  const TErrorCase cases[] = {
      {"x =", "function LuaErrorMessage(m) seen = m end",
       {"DoLuaString x = Lua Error: [string \"x =\"]:1: unexpected symbol near '<eof>'\n\twhen parsing"},
       "Lua Error: [string \"x =\"]:1: unexpected symbol near '<eof>'\n\twhen parsing"},
      // A run-time error goes through _ALERT, whose nil answer leaves nothing
      // for the DoLuaString line.
      {"error('boom')", "function LuaErrorMessage(m) seen = m end", {"Lua error: [string \"error('boom')\"]:1: boom"},
       "nil"},
      // Handlers that fail themselves are contained.
      {"x =", "function LuaErrorMessage(m) error('handler broke') end",
       {"DoLuaString x = Lua Error: [string \"x =\"]:1: unexpected symbol near '<eof>'\n\twhen parsing"}, "nil"},
      // A failing _ALERT turns the error into Lua's own "error in error
      // handling", which DoLuaString reports.
      {"error('boom')", "function _ALERT(m) error('alert broke') end",
       {"DoLuaString error('boom') Lua Error: error in error handling\n\twhen running"}, "nil"},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A folder per case points the log at a fresh file, so each case's lines are read alone.
    TLuaTestFolder caseFolder;
    // A fresh script per case keeps one case's hook and seen from reaching the next.
    TScript script;
    script.DoLuaString(c.handlerDefinition);
    script.DoLuaString(c.text);
    EXPECT_EQ(caseFolder.LogLines(), c.logLines);
    EXPECT_EQ(Eval(script, "seen"), c.handlerSaw);
  }
}

TEST_F(ScriptTest, StrictGlobalsDoNotTakeTheEngineDown) {
  // A common guard in scripts: reading or creating an undeclared global
  // raises. The engine's own global accesses must not trip over it outside a
  // protected call.
  TScript script;
  // Any read or write of an undeclared global now raises, pointed at the caller by level 2.
  script.DoLuaString(
      "setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k, 2) end,\n"
      "                  __newindex = function(_, k) error('undeclared ' .. k, 2) end})");
  // The parse error path looks up LuaErrorMessage, which is undeclared here and would raise
  // through __index.
  script.DoLuaString("x =");  // looks for the optional LuaErrorMessage
  // An undeclared name gives null, not an error.
  EXPECT_EQ(script.GetGlobalTable("nowhere"), nullptr);
  // Creating a new global goes past the __newindex guard.
  script.SetGlobalString("declared", "yes");
  script.DoLuaString("return function() coroutine.yield() end");  // a child registers the built-ins again
  EXPECT_TRUE(script.IsSuspended());
  script.DoLuaString("return declared", -1, 1);
  EXPECT_EQ(script.PopString(), "yes");
  // Only the parse error is logged; none of the engine's own accesses raised.
  EXPECT_EQ(folder.LogLines().size(), 1u) << ::testing::PrintToString(folder.LogLines());
}

TEST_F(ScriptTest, RunFunctionWithSeveralResultsLogsItsFailure) {
  TScript script;
  lua_State* L = script.GetState();
  // Pushes a raw function that raises, for RunFunction to call with no arguments.
  luaL_loadstring(L, "error('many')");
  // Asks for two results; the failure returns LUA_ERRRUN.
  EXPECT_EQ(script.RunFunction(0, 2), LUA_ERRRUN);
  auto lines = folder.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  // After the Lua error, RunFunction logs its own line with the result count and the code.
  EXPECT_EQ(lines[1], "TScript::RunFunction failure. Too many return results? (2, FAILURE CODE 2)");
  EXPECT_TRUE(lua_isnil(L, -1));  // the handler answers nothing
}

TEST_F(ScriptTest, GetClosureKeepsEachClosuresOwnArgumentsWithNilHoles) {
  TScript script;
  script.DoLuaString(
      "local function f(...)\n"
      "  local n, all, text = select('#', ...), {...}, ''\n"
      "  for i = 1, n do text = text .. tostring(all[i]) .. ',' end\n"
      "  return n .. ':' .. text\n"
      "end\n"
      "first = GetClosure(f, 1, 2)\n"
      "second = GetClosure(f, nil, 'b', nil)\n");
  // No log line, so GetClosure took both argument lists, trailing nil included.
  EXPECT_EQ(folder.LogLines(), std::vector<std::string>{});
  EXPECT_EQ(Eval(script, "first()"), "2:1,2,");
  // The count of 3 shows the trailing nil was kept, not cut off as a table length would be.
  EXPECT_EQ(Eval(script, "second()"), "3:nil,b,nil,");
  // A global args table exists after the calls; indexing it does not raise.
  EXPECT_EQ(Eval(script, "select('#', args[1], args[2])"), "2");
  // toparams unpacks a table into that many values; an empty table gives none.
  EXPECT_EQ(Eval(script, "select('#', toparams({1, 2, 3}))"), "3");
  EXPECT_EQ(Eval(script, "select('#', toparams({}))"), "0");
}

TEST_F(ScriptTest, DumpTableWritesThroughDebugOut) {
  TScript script;
  // DebugOut is replaced so the dump text can be read back from dumped.
  script.DoLuaString(
      "function DebugOut(t) dumped = t end\n"
      "Dumptable({a = {b = 1}})");
  // A header line, then "key -> value" per entry with two more spaces per level and braces around
  // a nested table.
  EXPECT_EQ(Eval(script, "dumped"), "Dump Table: \n  a -> {\n    b -> 1\n  }\n");
  // The accumulation global is emptied once the dump is written.
  EXPECT_EQ(Eval(script, "_accumulated_table_data"), "");
  // At depth 12 the helper writes twelve spaces and "..." instead of the table's contents.
  EXPECT_EQ(Eval(script, "_Internal_DumpTable({1}, 12)"), "            ...\n");
}

TEST_F(ScriptTest, DestroyingAScriptClearsItsAliveFlag) {
  auto* script = new TScript;
  // The flag is shared, so it outlives the script and can be read after deletion.
  std::shared_ptr<const bool> alive = script->GetAliveFlag();
  EXPECT_TRUE(*alive);
  delete script;
  EXPECT_FALSE(*alive);
}

TEST_F(ScriptTest, GlobalsAndPopHelpers) {
  TScript script;
  lua_State* L = script.GetState();
  script.SetGlobalString("greeting", "hi");
  EXPECT_EQ(Eval(script, "greeting"), "hi");
  script.DoLuaString("config = {size = 3}");
  // The returned table is owned by the caller, hence the unique_ptr.
  std::unique_ptr<TLuaTable> config(script.GetGlobalTable("config"));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->GetInt("size", 0), 3);
  // A global that is not a table gives null.
  EXPECT_EQ(script.GetGlobalTable("greeting"), nullptr);

  struct TBoolCase {
    const char* value;
    bool result;
    int left;  // values left on the stack
    const char* logLine;
  };
  // PopBool: nil is false, booleans are themselves, 0 is false and any other number true; a string
  // is popped, false and logged; other types give false, are logged with their type code (5 is
  // LUA_TTABLE) and stay on the stack.
  const TBoolCase cases[] = {
      {"nil", false, 0, nullptr},
      {"true", true, 0, nullptr},
      {"0", false, 0, nullptr},
      {"-0.5", true, 0, nullptr},
      {"'true'", false, 0, "PopBool used on lua string true"},
      {"{}", false, 1, "PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"},
  };
  for (const TBoolCase& c : cases) {
    SCOPED_TRACE(c.value);
    TLuaTestFolder caseFolder;
    script.DoLuaString((std::string("return ") + c.value).c_str(), -1, 1);
    EXPECT_EQ(script.PopBool(), c.result);
    EXPECT_EQ(lua_gettop(L), c.left);
    // Drops whatever a case left, so the next starts empty.
    lua_settop(L, 0);
    auto lines = caseFolder.LogLines();
    EXPECT_EQ(lines.size(), c.logLine ? 1u : 0u);
    if (c.logLine && !lines.empty()) {
      EXPECT_EQ(lines[0], c.logLine);
    }
  }
  {
    TLuaTestFolder caseFolder;
    // On an empty stack the type is LUA_TNONE, -1, logged as for other types.
    EXPECT_FALSE(script.PopBool());  // no value at all
    EXPECT_EQ(caseFolder.LogLines(),
              std::vector<std::string>{"PopBool used on a type that isn't a number, a boolean, or nil. (type: -1)"});
  }

  script.DoLuaString("return {1, 0.5, 'x'}", -1, 1);
  TColor color = script.PopColor();
  // The array is read as red, green, blue, alpha; the string entry and the missing fourth both
  // become 0.
  EXPECT_TRUE(color.Equals(TColor(1, 0.5f, 0, 0)));
  script.DoLuaString("return 'red'", -1, 1);
  // A value that is not a table gives back the default colour.
  EXPECT_TRUE(script.PopColor(TColor(0, 0, 0, 1)).Equals(TColor(0, 0, 0, 1)));
  script.DoLuaString("return 12, 'x'", -1, 2);
  // Pops from the top: the string pushed last comes first.
  EXPECT_EQ(script.PopString(), "x");
  EXPECT_EQ(script.PopNumber(), 12.0);
  EXPECT_EQ(script.PopNumber(), 0.0);  // nothing left: nothing popped
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
}  // namespace RE50
