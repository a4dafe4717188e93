#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/engine_string.h"
#include "core/assets/asset.h"
#include "core/base/math_types.h"
#include "core/lua/lua_binding.h"
#include "core/tasks/task.h"

struct lua_State;

namespace RE50 {

class TAssetManager;
class TLuaThread;

// A compiled Lua chunk: a stripped precompiled form of a script file, made by
// the engine itself in this process and shared through the asset cache while
// anyone holds it. Precompiled bytes are never taken from a file (Lua 5.1
// does not check bytecode), only from these. Complete when made, so it is
// created loaded and has nothing for the loader thread to do.
class TScriptCode : public TAsset {
 public:
  RE50_CLASS_IDENTITY(TScriptCode, TAsset)
  // The bytes are binary, so they are kept as they are rather than as engine
  // text (which cleans what is not UTF-8).
  TScriptCode(const char* bytes, int32_t length) : bytes(bytes, static_cast<size_t>(length)), length(length) {
    SetLoadState(kAssetLoaded);
  }

  const std::string& GetBytes() const { return bytes; }
  int32_t GetLength() const { return length; }

 private:
  std::string bytes;
  int32_t length;
};

// Makes the asset manager answer names of ".lua" files with their compiled
// chunk (`TScript::LoadScriptCode` on the default search path), so that asset
// lists can preload scripts. Called once the manager exists.
void RegisterScriptCodeAssetKind(TAssetManager& manager);

// Rewrites a Lua 5.1 chunk dump without debug information (source names,
// line numbers, local and upvalue names); false when the dump is malformed.
bool StripLuaChunk(const std::string& chunk, std::string& stripped);

// Lua text built into the program, compiled once when made: loading the dump
// (debug information kept, so the function has the same source name and
// lines) takes a fraction of parsing the text, for text that every new Lua
// state runs. Text that does not compile is loaded as text, to report why.
class TPrecompiledText {
 public:
  TPrecompiledText(const char* text, size_t length, const char* chunkName);
  // As luaL_loadbuffer of the text: the function on the stack and 0, or an
  // error message and the error status.
  int Load(lua_State* L) const;

 private:
  const char* text;
  size_t length;
  const char* chunkName;
  std::string chunk;
};

// A Lua state (or a coroutine of one) run as a task. Runs files, text and
// functions with one error policy; a call that hands back a function turns
// that function into a coroutine child that the task resumes once per frame
// until it ends. The new child replaces the one before; when the call is
// nested inside the running child, the new one starts at once and takes over
// as soon as the running child parks or ends.
class TScript : public TAnimTask {
 public:
  // With null, creates and owns a new state; otherwise runs on the given one.
  explicit TScript(lua_State* existing = nullptr);
  ~TScript() override;

  bool Run() override { return DoTask(); }
  // Resumes the child once; unschedules the task when it stops yielding.
  virtual bool DoTask();
  // Offered a call on a suspended script, as a closure that is also on top of
  // the current state's stack. The base pops it and answers false: make the
  // call now. An override that takes the call moves the closure out.
  virtual bool InjectFunction(std::unique_ptr<TLuaFunction>& closure);
  // Resumes the current coroutine with nargs values on its stack; answers the
  // Lua status.
  virtual int Resume(int nargs);
  virtual bool IsThread() const { return false; }

  // The state of the innermost running child, else the script's own.
  lua_State* GetState() const;
  bool IsSuspended() const;

  bool RunFile(const TString& name);
  // length -1: the whole text.
  void DoLuaString(const char* text, int32_t length = -1, int results = 0);
  // Runs the text on the script's own state, outside any coroutine child
  // (so it cannot wait), with DoLuaString's error reporting; results are
  // dropped.
  void DoMainLuaString(const TString& text);
  // Calls the global function of the name with the nargs values the caller
  // pushed on GetState(), where DoLuaString would run, and reports a failure
  // as it does. The arguments are values, never Lua source, so a text that
  // came from the player (a name) cannot change what runs. The arguments are
  // taken off the stack in every case; false when the call failed.
  bool CallGlobal(const char* name, int nargs);
  lua_State* GetMainState() const { return state; }
  // Calls the function under the top nargs values of GetState(); 0 or a Lua
  // error code.
  int RunFunction(int nargs, int nresults);
  // A new coroutine child of this script's own state; negative: a plain one.
  TLuaThread* NewThread(int cStackBytes);

  void SetSearchPath(const TString& path);
  TString GetSearchPath() const { return searchPath; }
  void SetGlobalString(const TString& name, const TString& value);
  // A wrapper of the global when it is a table, else null; the caller owns it.
  TLuaTable* GetGlobalTable(const TString& name);
  void ReleaseTempWrappers();
  // Takes ownership of a wrapper until the next entry into Lua.
  void AttachTempWrapper(TLuaObjectWrapper* wrapper);

  // Pop helpers: each reads the value on top of GetState().
  double PopNumber();
  TString PopString();
  // Elements 1 to 4 of the table on top (raw; missing ones give 0); any other
  // value is popped and gives the fallback.
  TColor PopColor(const TColor& fallback = TColor());
  bool PopBool();

  // True while the script exists; holders of a copy can tell when it is gone.
  std::shared_ptr<const bool> GetAliveFlag() const { return alive; }

  static const char* kDefaultSearchPath;
  // Compiles a file into a stripped chunk; null on failure (the message in
  // errorText when given). An empty search path means the default.
  static std::shared_ptr<TScriptCode> LoadScriptCode(const TString& name, const TString& path,
                                                     TString* errorText = nullptr);
  static void OpenLuaLibraries(TScript* script, lua_State* L);
  // Without a JIT there is nothing to switch off.
  static void DisableJit(lua_State* L);

 protected:
  void RegisterBuiltins();

  lua_State* state = nullptr;
  TScript* child = nullptr;
  int32_t ownerThread = 0;
  std::vector<TLuaObjectWrapper*> tempWrappers;
  TString searchPath;
  bool searchPathApplied = false;
  std::shared_ptr<bool> alive;

 private:
  void DeleteChild();
  void DeleteReplacement();
  // A new child holding the function on top of L (moved there); not run yet.
  TScript* MakeChild(lua_State* L);
  void StartChild(lua_State* L);
  void StartReplacement(lua_State* L);
  // After the running child parked or ended with result: the replacement
  // takes its place. Answers the Lua status of the script's coroutine then.
  int TakeReplacement(int result);
  bool ChildIsRunning() const;

  // A child started while the old one was running, and whether the old one
  // is to go when it parks (also when the replacement already ended).
  TScript* replacement = nullptr;
  bool replacing = false;
};

// A coroutine child of a script, anchored in its parent's registry.
class TLuaThread : public TScript {
 public:
  TLuaThread(lua_State* parent, int cStackBytes);
  ~TLuaThread() override;
  bool IsThread() const override { return true; }

 private:
  TLuaObjectWrapper* anchor = nullptr;
};

}  // namespace RE50
