#include "core/lua/script.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstring>

#include "core/base/thread_index.h"
#include "core/log/log.h"
#include "core/lua/lua_coroutine.h"
#include "core/lua/lua_file_loader.h"
#include "core/settings/settings.h"

namespace RE50 {

const char* TScript::kDefaultSearchPath = "?.lua;scripts/?.lua;../?.lua;../../?.lua";

namespace {

// The C stack a coroutine child asks for; the fiber layer rounds it up to its
// own minimum, which leaves room for decoders and parsers underneath.
const int kChildCStackBytes = 50000;

bool JitSwitchedOff() { return IsEnabled("nojit"); }

// Logs its last argument; returns nothing, so as a message handler it leaves
// nil as the error value.
int Alert(lua_State* L) {
  const int top = lua_gettop(L);
  LogFormat("Lua error: %s", top > 0 ? LuaToString(L, top) : TString());
  return 0;
}

// The Lua console replaces it; until then script output goes nowhere.
void DiscardDebugText(TString) {}

int ToParams(lua_State* L) {
  if (!lua_istable(L, 1)) return 0;
  const int count = static_cast<int>(lua_objlen(L, 1));
  if (!lua_checkstack(L, count)) return PushLuaError(L, "stack overflow (%s)", "too many results to unpack");
  for (int i = 1; i <= count; ++i) lua_rawgeti(L, 1, i);
  return count;
}

const char kDumpTablePrelude[] =
    "function _Internal_DumpEntry(key, value, indent)\n"
    "  local line = string.rep(' ', indent) .. tostring(key) .. ' -> '\n"
    "  if type(value) == 'table' then\n"
    "    return line .. '{\\n' .. _Internal_DumpTable(value, indent + 2) .. string.rep(' ', indent) .. '}\\n'\n"
    "  end\n"
    "  return line .. tostring(value) .. '\\n'\n"
    "end\n"
    "function _Internal_DumpTable(t, indent)\n"
    "  indent = indent or 0\n"
    "  if indent > 10 then return string.rep(' ', indent) .. '...\\n' end\n"
    "  local text = ''\n"
    "  table.foreach(t, function(k, v) text = text .. _Internal_DumpEntry(k, v, indent) end)\n"
    "  return text\n"
    "end\n"
    "function Dumptable(t)\n"
    "  DebugOut('Dump Table: \\n' .. _Internal_DumpTable(t, 2))\n"
    "  _accumulated_table_data = ''\n"
    "end\n"
    "DumpTable = Dumptable\n";

// Each closure keeps its own arguments, nil holes included (the count is
// kept explicitly); `args` still names the most recent ones for scripts that
// read it.
const char kGetClosurePrelude[] =
    "function GetClosure(f, ...)\n"
    "  local count = select('#', ...)\n"
    "  local own = {...}\n"
    "  rawset(_G, 'args', own)\n"
    "  return function() return f(unpack(own, 1, count)) end\n"
    "end\n";

void RunPrelude(lua_State* L, const TPrecompiledText& prelude) {
  if (prelude.Load(L) != 0 || lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
}

// Calls the global function `name` with the value on top as its argument, in
// protected mode; a failure of the handler itself is dropped. Pops the value.
void CallHandlerProtected(lua_State* L, const char* name) {
  GetLuaGlobal(L, name);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 2);
    return;
  }
  lua_insert(L, -2);
  if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
}

bool IsMainThread(lua_State* L) {
  const bool main = lua_pushthread(L) == 1;
  lua_pop(L, 1);
  return main;
}

}  // namespace

// --- construction ---

TScript::TScript(lua_State* existing) : alive(std::make_shared<bool>(true)) {
  ownerThread = static_cast<int32_t>(GetCurrentThreadIndex());
  Unschedule();
  if (existing == nullptr) {
    state = luaL_newstate();
    if (state == nullptr) return;
    lua_pushlightuserdata(state, this);
    SetLuaGlobal(state, "_SCRIPT");
    if (JitSwitchedOff()) DisableJit(state);
  } else {
    state = existing;
  }
  RegisterLuaStateLife(state);
  RegisterBuiltins();
  SetSearchPath(kDefaultSearchPath);
}

TScript::~TScript() {
  *alive = false;
  DeleteChild();
  DeleteReplacement();
  ReleaseTempWrappers();
  if (state != nullptr) {
    lua_gc(state, LUA_GCCOLLECT, 0);
    lua_close(state);
  }
}

void TScript::OpenLuaLibraries(TScript*, lua_State* L) {
  static const luaL_Reg kLibraries[] = {
      {"", luaopen_base},
      {LUA_LOADLIBNAME, luaopen_package},
      {LUA_TABLIBNAME, luaopen_table},
      {LUA_STRLIBNAME, luaopen_string},
      {nullptr, nullptr},
  };
  for (const luaL_Reg* library = kLibraries; library->func != nullptr; ++library) {
    lua_pushcfunction(L, library->func);
    lua_pushstring(L, library->name);
    lua_call(L, 1, 0);
  }
  InstallEngineFileFunctions(L);
  // Plain coroutines when the JIT is off, as LuaJIT's switch would have it.
  if (JitSwitchedOff()) {
    DisableJit(L);
  } else {
    InstallFiberCoroutines(L);
  }
}

void TScript::DisableJit(lua_State*) {}

void TScript::RegisterBuiltins() {
  if (state == nullptr) return;
  OpenLuaLibraries(this, state);
  if (JitSwitchedOff()) DisableJit(GetState());
  lua_pushcfunction(state, GuardedLuaFunction<Alert>);
  SetLuaGlobal(state, "_ALERT");
  BindLuaFunction(state, "DebugOut", DiscardDebugText);
  BindLuaFunction(state, "toparams", ToParams);
  // Every script's state runs them, the particle effects' too.
  static const TPrecompiledText kDumpTable(kDumpTablePrelude, sizeof(kDumpTablePrelude) - 1, "DumpTable");
  static const TPrecompiledText kGetClosure(kGetClosurePrelude, sizeof(kGetClosurePrelude) - 1, "GetClosure");
  RunPrelude(state, kDumpTable);
  RunPrelude(state, kGetClosure);
}

// --- children ---

lua_State* TScript::GetState() const {
  const TScript* script = this;
  while (script->child != nullptr) script = script->child;
  return script->state;
}

bool TScript::IsSuspended() const {
  lua_State* L = GetState();
  return L != nullptr && GetLuaCoroutineStatus(L) == LUA_YIELD;
}

TLuaThread* TScript::NewThread(int cStackBytes) {
  if (state == nullptr) return nullptr;
  return new TLuaThread(state, cStackBytes);
}

bool TScript::ChildIsRunning() const {
  for (const TScript* script = child; script != nullptr; script = script->child) {
    if (script->state != nullptr && IsLuaCoroutineActive(script->state)) return true;
  }
  return false;
}

void TScript::DeleteChild() {
  // A child whose coroutine is on the C stack right now (this call comes
  // from inside it) stays: deleting it would free the stack in use.
  if (child == nullptr || ChildIsRunning()) return;
  delete child;
  child = nullptr;
}

void TScript::DeleteReplacement() {
  replacing = false;
  // One that runs now (this call comes from inside it) is deleted by the
  // StartReplacement that runs it, once it parks.
  if (replacement != nullptr && !IsLuaCoroutineActive(replacement->state)) delete replacement;
  replacement = nullptr;
}

TScript* TScript::MakeChild(lua_State* L) {
  TScript* made = NewThread(JitSwitchedOff() ? -1 : kChildCStackBytes);
  if (made == nullptr) return nullptr;
  // Opening the libraries for the child resets package.path; keep ours.
  made->SetSearchPath(searchPath);
  lua_xmove(L, made->state, 1);
  return made;
}

void TScript::StartChild(lua_State* L) {
  child = MakeChild(L);
  if (child != nullptr) Resume(0);
}

void TScript::StartReplacement(lua_State* L) {
  TScript* next = MakeChild(L);
  if (next == nullptr) return;
  DeleteReplacement();
  replacement = next;
  replacing = true;
  const int result = next->Resume(0);
  if (replacement != next) {
    // A call nested in its own first run replaced it in turn.
    delete next;
  } else if (result != LUA_YIELD) {
    delete next;
    replacement = nullptr;
  }
}

int TScript::TakeReplacement(int result) {
  replacing = false;
  DeleteChild();
  child = replacement;
  replacement = nullptr;
  if (child != nullptr) return LUA_YIELD;
  return result == LUA_YIELD ? 0 : result;
}

// --- running Lua ---

void TScript::ReleaseTempWrappers() {
  TScript* owner = FindLuaScript(GetState());
  if (owner == nullptr) return;
  std::vector<TLuaObjectWrapper*> wrappers;
  wrappers.swap(owner->tempWrappers);
  for (TLuaObjectWrapper* wrapper : wrappers) delete wrapper;
}

void TScript::AttachTempWrapper(TLuaObjectWrapper* wrapper) { tempWrappers.push_back(wrapper); }

int TScript::RunFunction(int nargs, int nresults) {
  lua_State* L = GetState();
  if (L == nullptr) return LUA_ERRRUN;
  ReleaseTempWrappers();
  if (GetLuaCoroutineStatus(L) == LUA_YIELD && nresults <= 1) {
    // A call on a parked coroutine: bundle it into a closure that a script
    // host may run inside the coroutine when it next wakes.
    const int functionIndex = lua_gettop(L) - nargs;
    GetLuaGlobal(L, "GetClosure");
    lua_insert(L, functionIndex);
    GetLuaGlobal(L, "_ALERT");
    lua_insert(L, functionIndex);
    lua_pcall(L, nargs + 1, 1, functionIndex);
    lua_remove(L, functionIndex);
    lua_pushvalue(L, -1);
    auto closure = std::make_unique<TLuaFunction>(L);
    if (InjectFunction(closure)) return 0;
    if (closure && closure->Push() && closure->GetState() != L) lua_xmove(closure->GetState(), L, 1);
    nargs = 0;
  }
  const int functionIndex = lua_gettop(L) - nargs;
  GetLuaGlobal(L, "_ALERT");
  lua_insert(L, functionIndex);
  const int status = lua_pcall(L, nargs, nresults, functionIndex);
  lua_remove(L, functionIndex);
  if (status != 0) {
    if (nresults > 1) {
      LogFormat("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)", nresults, status);
    }
    return status;
  }
  if (nresults == 1 && lua_isfunction(L, -1) && GetLuaCoroutineStatus(L) != LUA_YIELD) {
    // The call handed back a function: it becomes the coroutine that this
    // task resumes once per frame, in place of the child before. A child
    // that is running now (this call is nested inside it) cannot be deleted
    // under its own feet: the new one starts beside it and replaces it when
    // it parks.
    if (GetLateness() == -1) SetPeriod(0, kPeriodRestart);
    if (IsThread()) {
      DeleteChild();
    } else if (ChildIsRunning()) {
      StartReplacement(L);
    } else {
      DeleteChild();
      DeleteReplacement();
      StartChild(L);
    }
  }
  return 0;
}

bool TScript::InjectFunction(std::unique_ptr<TLuaFunction>&) {
  lua_pop(GetState(), 1);
  return false;
}

int TScript::Resume(int nargs) {
  ReleaseTempWrappers();
  if (child != nullptr) {
    if (ChildIsRunning()) return LUA_ERRRUN;
    const int result = child->Resume(nargs);
    if (replacing) return TakeReplacement(result);
    if (result != LUA_YIELD) DeleteChild();
    return result;
  }
  lua_State* L = GetState();
  // A main thread is no coroutine: lua_resume would call whatever lies on
  // its stack.
  if (L == nullptr || IsMainThread(L)) return LUA_ERRRUN;
  const int result = ResumeLuaCoroutine(L, nargs);
  if (result != 0 && result != LUA_YIELD) {
    // A coroutine that dies silently leaves a frozen screen nobody can
    // explain, so its error goes to the log.
    LogFormat("Lua error: %s", LuaToString(L, -1));
    lua_pop(L, 1);
  }
  return result;
}

bool TScript::DoTask() {
  if (Resume(0) != LUA_YIELD) {
    Unschedule();
    DeleteChild();
  }
  if (!IsSuspended()) {
    Unschedule();
    DeleteChild();
  }
  return true;
}

bool TScript::RunFile(const TString& name) {
  lua_State* L = GetState();
  if (L == nullptr || name.IsEmpty() || !LuaFileExists(name)) return false;
  const int top = lua_gettop(L);
  TString errorText;
  std::shared_ptr<TScriptCode> code = LoadScriptCode(name, searchPath, &errorText);
  bool loaded = false;
  if (code) {
    loaded = luaL_loadbuffer(L, code->GetBytes().data(), static_cast<size_t>(code->GetLength()), name.CStr()) == 0;
  }
  if (!loaded) {
    if (errorText.NotEmpty()) {
      if (code) lua_pop(L, 1);
      LuaPush(L, errorText);
    } else if (!code) {
      lua_pushnil(L);
    }
    CallHandlerProtected(L, "_ALERT");
    lua_settop(L, top);
    return false;
  }
  const int status = RunFunction(0, 1);
  if (status != 0) {
    LogFormat("Failed to run script %s: %d", name, status);
    if (L == GetState()) lua_settop(L, top);
    return false;
  }
  if (L == GetState()) lua_settop(L, top);
  return true;
}

namespace {

// The error of a failed DoLuaString: logged with the text and handed to the
// script's LuaErrorMessage when it is a string.
void ReportLuaStringError(lua_State* failed, const TString& source, const char* phase) {
  const int errorTop = lua_gettop(failed);
  const int type = lua_type(failed, -1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    const TString message = FormatValues("Lua Error: %s\n\twhen %s", LuaToString(failed, -1), phase);
    LogFormat("DoLuaString %s %s", source, message);
    LuaPush(failed, message);
    CallHandlerProtected(failed, "LuaErrorMessage");
  }
  lua_settop(failed, errorTop);
}

// Loads the text as a chunk on L (never bytecode); the Lua status.
int LoadLuaText(lua_State* L, const TString& source) {
  const size_t byteLength = static_cast<size_t>(source.ByteLength());
  if (IsPrecompiledLuaChunk(source.CStr(), byteLength)) {
    // Text from data files must not smuggle in bytecode either.
    PushPrecompiledRefusal(L, "text");
    return LUA_ERRSYNTAX;
  }
  return luaL_loadbuffer(L, source.CStr(), byteLength, source.CStr());
}

}  // namespace

void TScript::DoLuaString(const char* text, int32_t length, int results) {
  lua_State* L = GetState();
  if (L == nullptr || text == nullptr) return;
  const TString source =
      length < 0 ? TString(text) : TString::FromBytes(text, static_cast<size_t>(length));
  const int top = lua_gettop(L);
  const char* phase = "parsing";
  int status = LoadLuaText(L, source);
  if (status == 0) {
    phase = "running";
    status = RunFunction(0, results != 0 ? results : 1);
    if (status == 0) {
      // Not a plain pop: a returned function that became a coroutine has
      // already left this stack.
      if (results == 0 && L == GetState()) lua_settop(L, top);
      return;
    }
  }
  ReportLuaStringError(GetState(), source, phase);
}

bool TScript::CallGlobal(const char* name, int nargs) {
  lua_State* L = GetState();
  if (L == nullptr || name == nullptr) return false;
  const int top = lua_gettop(L) - nargs;
  GetLuaGlobal(L, name);
  lua_insert(L, top + 1);
  const int status = RunFunction(nargs, 0);
  if (status == 0) {
    if (L == GetState()) lua_settop(L, top);
    return true;
  }
  ReportLuaStringError(GetState(), TString::Format("%s()", name), "running");
  if (L == GetState()) lua_settop(L, top);
  return false;
}

void TScript::DoMainLuaString(const TString& text) {
  lua_State* L = state;
  if (L == nullptr) return;
  const int top = lua_gettop(L);
  const char* phase = "parsing";
  int status = LoadLuaText(L, text);
  if (status == 0) {
    phase = "running";
    GetLuaGlobal(L, "_ALERT");
    lua_insert(L, -2);
    status = lua_pcall(L, 0, 0, -2);
  }
  if (status != 0) ReportLuaStringError(L, text, phase);
  lua_settop(L, top);
}

// --- search path and globals ---

void TScript::SetSearchPath(const TString& path) {
  if (searchPathApplied && path == searchPath) return;
  searchPath = path;
  if (state != nullptr) {
    // Set through the API: a path is data, never Lua source. Raw, since a
    // metamethod of the script's could raise here, outside any protected
    // call.
    GetLuaGlobal(state, "package");
    if (lua_istable(state, -1)) {
      lua_pushliteral(state, "path");
      LuaPush(state, path);
      lua_rawset(state, -3);
    }
    lua_pop(state, 1);
  }
  if (child != nullptr) child->SetSearchPath(path);
  searchPathApplied = true;
}

void TScript::SetGlobalString(const TString& name, const TString& value) {
  lua_State* L = GetState();
  if (L == nullptr) return;
  TLuaStackTop top(L);
  LuaPush(L, value);
  SetLuaGlobal(L, name.CStr());
}

TLuaTable* TScript::GetGlobalTable(const TString& name) {
  lua_State* L = GetState();
  if (L == nullptr) return nullptr;
  GetLuaGlobal(L, name.CStr());
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  return new TLuaTable(L);
}

// --- pop helpers ---

double TScript::PopNumber() { return PopLuaNumber(GetState()); }
TString TScript::PopString() { return PopLuaString(GetState()); }
TColor TScript::PopColor(const TColor& fallback) { return PopLuaColor(GetState(), fallback); }
bool TScript::PopBool() { return PopLuaBool(GetState()); }

// --- TLuaThread ---

TLuaThread::TLuaThread(lua_State* parent, int cStackBytes) : TScript(NewLuaCoroutine(parent, cStackBytes)) {
  // The coroutine object lies on the parent's stack; the anchor takes it.
  anchor = new TLuaObjectWrapper(parent);
}

TLuaThread::~TLuaThread() {
  ReleaseTempWrappers();
  // A child dropped while it waits inside engine code (its screen closed in
  // a modal wait or a loader call) unwinds now, so what its stack holds,
  // locks included, is given back at once rather than at some later
  // collection.
  if (state != nullptr) CloseLuaCoroutine(state);
  delete anchor;
  state = nullptr;
}

}  // namespace RE50
