#include "core/ui/window_script.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>

#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/lua_coroutine.h"
#include "core/lua/window_style.h"
#include "core/ui/asset_list_loader.h"
#include "core/ui/flash_host.h"
#include "core/ui/message.h"
#include "core/ui/window_manager.h"

// The built-in screen library (core/ui/screen_library.lua).
extern const char kScreenLibrary[];
extern const unsigned long kScreenLibraryLength;

namespace RE50 {

namespace {

// Makes a window type's table constructor: TypeName{...} notes the type in
// the table and hands back the closure that creates the window in its turn.
// The type name reaches the closure as an upvalue, never as source text.
const char kTypeFunctionMaker[] =
    "local typeName = ...\n"
    "return function(t)\n"
    "  Creating(typeName, t)\n"
    "  t.typename = typeName\n"
    "  return function() DoWindow(t) end\n"
    "end\n";

bool IsMainThread(lua_State* L) {
  const bool main = lua_pushthread(L) == 1;
  lua_pop(L, 1);
  return main;
}

}  // namespace

TWindowScript::TWindowScript(lua_State* existing) : TScript(existing) {
  if (state == nullptr) {
    return;
  }
  RegisterLuaFunctions();
  RegisterMessageMetatable(state);
  RegisterWidgetTypes();
  TLuaStackTop keep(state);
  if (luaL_loadbuffer(state, kScreenLibrary, kScreenLibraryLength, "gScreenInit") != 0 ||
      lua_pcall(state, 0, 0, 0) != 0) {
    LogFormat("ERROR: the screen library gScreenInit failed: %s", LuaToString(state, -1));
  }
}

TWindowScript::~TWindowScript() {
  StopMovie();
  if (state != nullptr) {
    lua_gc(state, LUA_GCCOLLECT, 0);
  }
  startedLoaders.clear();
  loadersByKey.clear();
}

uint8_t TWindowScript::SetStringTableFlag(uint8_t value) {
  const uint8_t previous = stringTableFlag;
  stringTableFlag = value;
  return previous;
}

// --- window types and the creation stack ---

bool TWindowScript::RegisterWindowType(const TString& typeName, TWindowFactory factory) {
  if (typeName.IsEmpty() || factory == nullptr || state == nullptr) {
    LogWrite(TString::Format("ERROR: window type '%s' not registered", typeName.CStr()));
    return false;
  }
  TLuaStackTop keep(state);
  if (luaL_loadbuffer(state, kTypeFunctionMaker, sizeof(kTypeFunctionMaker) - 1, "RegisterWindowType") != 0) {
    LogFormat("ERROR: RegisterWindowType %s: %s", typeName, LuaToString(state, -1));
    return false;
  }
  LuaPush(state, typeName);
  if (lua_pcall(state, 1, 1, 0) != 0) {
    LogFormat("ERROR: RegisterWindowType %s: %s", typeName, LuaToString(state, -1));
    return false;
  }
  SetLuaGlobal(state, typeName.CStr());
  windowTypes[typeName] = factory;
  return true;
}

TWindowFactory TWindowScript::FindWindowType(const TString& typeName) const {
  const auto it = windowTypes.find(typeName);
  return it != windowTypes.end() ? it->second : nullptr;
}

void TWindowScript::ResetCreationStack(TWindow* window) {
  creationStack.clear();
  creationStack.push_back(window);
}

void TWindowScript::PushCreationWindow(TWindow* window) {
  creationStack.push_back(window);
}

void TWindowScript::PopWindow() {
  if (creationStack.size() >= 2) {
    creationStack.pop_back();
  }
}

void TWindowScript::ForgetWindow(TWindow* window) {
  // A script that waits while it builds a screen may see its parent go. The
  // entries stay as empty ones, so that what the script still creates there
  // is dropped and its later PopWindow calls stay balanced.
  const auto it = std::find(creationStack.begin(), creationStack.end(), window);
  if (it != creationStack.end()) {
    std::fill(it, creationStack.end(), nullptr);
  }
}

void TWindowScript::SetModalReturn(const TWindow& dialog, const TString& value) {
  SetGlobalString("gReturnValue", value);
  SetGlobalString("gReturnFor", dialog.GetIdString());
}

void TWindowScript::RunOnWindow(TWindow* window, const TString& luaText) {
  if (state == nullptr) {
    return;
  }
  PushCreationWindow(window);
  const size_t depth = creationStack.size();
  DoMainLuaString(luaText);
  // Only this call's own entry comes off, however the text left the stack.
  if (creationStack.size() >= depth) {
    creationStack.resize(depth - 1);
  }
}

bool TWindowScript::AddCreatedWindow(TWindow* window, const TLuaTable& table) {
  TWindow* parent = GetCreationTop();
  if (window == nullptr) {
    return false;
  }
  if (parent == nullptr) {
    LogWrite(TString::Format("ERROR: window %s made from Lua without a parent; dropped", window->GetClassName()));
    delete window;
    creationStack.push_back(nullptr);
    return false;
  }
  if (parent->AddChild(window)) {
    TWindowStyle style(const_cast<TLuaTable*>(&table));
    window->Init(style);
    creationStack.push_back(window);
    SetDialogSize(window->GetWidth(), window->GetHeight());
    return true;
  }
  // The parent refused it and queued it for destruction: a plain window
  // keeps the stack and the script's later PopWindow balanced.
  window->ClearFlags(kNeedsInit | kNeedsPostChildrenInit);
  auto* placeholder = new TWindow();
  placeholder->AddFlags(kNeedsInit | kNeedsPostChildrenInit);
  AddCreatedWindow(placeholder, table);
  return false;
}

void TWindowScript::SetDialogSize(int32_t width, int32_t height) {
  TLuaStackTop keep(state);
  LuaPush(state, width);
  SetLuaGlobal(state, "gDialogWidth");
  LuaPush(state, height);
  SetLuaGlobal(state, "gDialogHeight");
}

// --- messages, waiting and resuming ---

void TWindowScript::PushMessageValue(TMessage* message) {
  if (message->IsKindOf(&TLuaMessageWrapper::ClassId)) {
    auto* wrapper = static_cast<TLuaMessageWrapper*>(message);
    if (!wrapper->PushLuaValue()) {
      lua_pushnil(state);
    }
    delete wrapper;
    return;
  }
  PushMessage(state, message);
}

void TWindowScript::AppendToQueue(const char* queueName) {
  GetLuaGlobal(state, queueName);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    SetLuaGlobal(state, queueName);
  }
  lua_insert(state, -2);
  lua_rawseti(state, -2, static_cast<int>(lua_objlen(state, -2)) + 1);
  lua_pop(state, 1);
}

bool TWindowScript::OnScriptMessage(TMessage* message, TLuaFunction* command) {
  if (state == nullptr) {
    delete message;
    delete command;
    return true;
  }
  lua_State* co = GetState();
  const bool waiting = waitState == kWaiting && co == waitingState && co != state && IsSuspended() &&
                       !IsLuaCoroutineActive(co);
  TLuaStackTop keep(state);
  if (!waiting) {
    if (message != nullptr) {
      PushMessageValue(message);
      AppendToQueue("gMessageQueue");
    }
    if (command != nullptr) {
      if (command->Push()) {
        AppendToQueue("gCommandQueue");
      }
      delete command;
    }
    return true;
  }
  if (message != nullptr) {
    PushMessageValue(message);
  } else {
    PushMessage(state, new TMessage(kCommandOnly, TString(), nullptr));
  }
  int values = 1;
  if (command != nullptr) {
    if (!command->Push()) {
      lua_pushnil(state);
    }
    delete command;
    values = 2;
  }
  lua_xmove(state, co, values);
  if (Resume(values) != LUA_YIELD) {
    waitState = kEnded;
  }
  return true;
}

int TWindowScript::LuaHandleGetMessage(lua_State* L) {
  if (IsMainThread(L)) {
    return PushLuaError(L, "HandleGetMessage: a script waits only inside its coroutine");
  }
  const int arguments = lua_gettop(L);
  if (arguments >= 1) {
    // nil reads as 0: the script wakes at the next task pass.
    SetPeriod(std::max<int32_t>(LuaToInt(L, 1), 0), kPeriodRestart);
  } else {
    Unschedule();
  }
  waitState = kWaiting;
  waitTop = lua_gettop(L);
  waitingState = L;
  GetLuaGlobal(L, "gYieldResult");
  return YieldLuaCoroutine(L, 1);
}

bool TWindowScript::InjectFunction(std::unique_ptr<TLuaFunction>& closure) {
  lua_State* L = GetState();
  // Waiting in HandleGetMessage with nothing left on its stack but the
  // yielded value: the call goes in as a command, as a button's would.
  if (waitState == kWaiting && L == waitingState && IsSuspended() && lua_gettop(L) == waitTop + 2) {
    closure.reset();
    lua_pushnil(L);
    lua_insert(L, -2);
    if (Resume(2) != LUA_YIELD) {
      waitState = kEnded;
    }
    // Taken either way: the caller must not make the call again.
    return true;
  }
  lua_pop(L, 1);
  TLuaStackTop keep(state);
  if (closure->Push()) {
    AppendToQueue("gCommandQueue");
  }
  closure.reset();
  return true;
}

int TWindowScript::Resume(int nargs) {
  if (waitState != kEnded) {
    waitState = kRunning;
  }
  int status = TScript::Resume(nargs);
  while (status == LUA_YIELD && state != nullptr) {
    GetLuaGlobal(state, "gDeferredCommand");
    if (!lua_isfunction(state, -1)) {
      lua_pop(state, 1);
      return status;
    }
    lua_pushnil(state);
    SetLuaGlobal(state, "gDeferredCommand");
    // Outside the coroutine: what it drives must never be left half-done
    // inside a parked one.
    GetLuaGlobal(state, "_ALERT");
    lua_insert(state, -2);
    if (lua_pcall(state, 0, 1, -2) != 0) {
      lua_pop(state, 1);
      lua_pushnil(state);
    }
    lua_remove(state, -2);
    lua_State* co = GetState();
    if (co == state || GetLuaCoroutineStatus(co) != LUA_YIELD) {
      lua_pop(state, 1);
      return status;
    }
    lua_xmove(state, co, 1);
    if (waitState != kEnded) {
      waitState = kRunning;
    }
    status = TScript::Resume(1);
  }
  if (status != LUA_YIELD && waitState == kRunning) {
    waitState = kEnded;
  }
  return status;
}

// --- asset lists ---

void TWindowScript::LoaderReset() {
  startedLoaders.clear();
}

void TWindowScript::Load(const TString& file, const TString& table) {
  const TString key = file + ":" + table;
  std::unique_ptr<TAssetLoader>& loader = loadersByKey[key];
  if (!loader) {
    loader = std::make_unique<TAssetLoader>();
    startedLoaders.push_back(loader.get());
  }
  loader->LoadList(file, table);
  loader->Start();
}

void TWindowScript::Unload(const TString& file, const TString& table) {
  const auto it = loadersByKey.find(file + ":" + table);
  if (it == loadersByKey.end()) {
    return;
  }
  // The loader goes, and with it its hold on the list's assets.
  std::erase(startedLoaders, it->second.get());
  loadersByKey.erase(it);
}

}  // namespace RE50
