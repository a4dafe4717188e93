#include "core/lua/lua_coroutine.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <memory>
#include <new>

#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/threads/mutex.h"
#include "platform/host/fiber/fiber.h"

namespace RE50 {

namespace {

// Registry field holding the table thread -> fiber record, weak both ways: it
// only finds records, it keeps nothing alive.
//
// A fiber coroutine and its record keep each other alive instead: the record
// lies in slot 1 of the coroutine's own stack until the body ends, and the
// record's environment table holds the coroutine. When neither is reachable
// any more, the collector resurrects both for the record's finalizer (Lua 5.1
// keeps whatever a userdata being finalized refers to until the next cycle),
// so a parked coroutine is still whole while its fiber's stack unwinds.
const char kFiberTableKey[] = "RE50.fibers";
const char kFiberMetaName[] = "RE50.fiber";

enum class TFiberState { kFresh, kRunning, kParked, kDead };

// Lives in a full userdata owned by the Lua state.
struct TLuaFiber {
  lua_State* co = nullptr;
  std::unique_ptr<TFiber> fiber;
  std::size_t stackBytes = 0;
  TFiberState state = TFiberState::kFresh;
  int transfer = 0;  // values handed over at the last switch, either way
  int status = 0;    // the body's result once dead
};

// Runs the destructors of whatever is parked on the fiber's stack and frees
// the stack; the coroutine is dead afterwards.
void UnwindParkedFiber(TLuaFiber* record) {
  if (record->state != TFiberState::kParked) return;
  record->state = TFiberState::kDead;
  record->fiber.reset();
}

int CollectFiber(lua_State* L) {
  // Only ever a fiber record: the finalizer may be reached by hand.
  auto* record = static_cast<TLuaFiber*>(luaL_checkudata(L, 1, kFiberMetaName));
  // A state closed from inside one of its own coroutines must not unmap the
  // stack it is running on; that stack is leaked instead.
  if (record->fiber && record->fiber->IsActive()) (void)record->fiber.release();
  UnwindParkedFiber(record);
  record->~TLuaFiber();
  return 0;
}

TLuaFiber* FindFiber(lua_State* co) {
  if (!lua_checkstack(co, 3)) return nullptr;
  lua_getfield(co, LUA_REGISTRYINDEX, kFiberTableKey);
  if (!lua_istable(co, -1)) {
    lua_pop(co, 1);
    return nullptr;
  }
  lua_pushthread(co);
  lua_rawget(co, -2);
  auto* record = static_cast<TLuaFiber*>(lua_touserdata(co, -1));
  lua_pop(co, 2);
  return record;
}

void PushFiberTable(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kFiberTableKey);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "kv");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kFiberTableKey);
}

void FiberBody(void* arg) {
  auto* record = static_cast<TLuaFiber*>(arg);
  // Every error of the body ends here, on the fiber's own stack: no longjmp
  // and no exception ever crosses to another stack. A forced unwind passes
  // through the interpreter's C frames (this is the C build of Lua, which
  // catches no exceptions) on to the fiber's base.
  record->status = lua_pcall(record->co, record->transfer, LUA_MULTRET, 0);
  record->state = TFiberState::kDead;
}

// A running coroutine must stay reachable while its body runs, even if the
// body drops every other reference to it: the collector would otherwise free
// the stack that is executing.
void Pin(lua_State* co, TLuaFiber* record, bool pinned) {
  lua_pushlightuserdata(co, record);
  if (pinned) {
    lua_pushthread(co);
  } else {
    lua_pushnil(co);
  }
  lua_rawset(co, LUA_REGISTRYINDEX);
}

// The status names of coroutine.status.
const char* StatusName(lua_State* L, lua_State* co) {
  if (L == co) return "running";
  if (TLuaFiber* record = FindFiber(co)) {
    switch (record->state) {
      case TFiberState::kFresh:
      case TFiberState::kParked:
        return "suspended";
      case TFiberState::kRunning:
        return "normal";
      case TFiberState::kDead:
        return "dead";
    }
  }
  switch (lua_status(co)) {
    case LUA_YIELD:
      return "suspended";
    case 0: {
      lua_Debug ar;
      if (lua_getstack(co, 0, &ar) > 0) return "normal";
      return lua_gettop(co) == 0 ? "dead" : "suspended";
    }
    default:
      return "dead";
  }
}

// Resumes co with the top narg values of L; answers the number of results
// moved to L, -1 with the error message on top of L, or kLuaRaiseError.
int AuxResume(lua_State* L, lua_State* co, int narg) {
  const char* status = StatusName(L, co);
  if (!lua_checkstack(co, narg + 3)) return PushLuaError(L, "too many arguments to resume");
  if (status[0] != 's') {  // only a suspended coroutine resumes
    lua_pushfstring(L, "cannot resume %s coroutine", status);
    return -1;
  }
  lua_xmove(L, co, narg);
  if (FindFiber(co) == nullptr) lua_setlevel(L, co);
  int result = ResumeLuaCoroutine(co, narg);
  if (result == 0 || result == LUA_YIELD) {
    int count = result == 0 ? lua_gettop(co) : GetLuaCoroutineYieldCount(co);
    if (!lua_checkstack(L, count)) return PushLuaError(L, "too many results to resume");
    lua_xmove(co, L, count);
    return count;
  }
  lua_xmove(co, L, 1);
  return -1;
}

int CoroutineCreate(lua_State* L) {
  luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
  lua_State* co = NewLuaCoroutine(L, 0);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  return 1;
}

int CoroutineResume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co, 1, "coroutine expected");
  int count = AuxResume(L, co, lua_gettop(L) - 1);
  if (count == kLuaRaiseError) return count;
  if (count < 0) {
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  lua_insert(L, -(count + 1));
  return count + 1;
}

int WrappedResume(lua_State* L) {
  int count = AuxResume(L, lua_tothread(L, lua_upvalueindex(1)), lua_gettop(L));
  if (count == kLuaRaiseError) return count;
  if (count < 0) {
    if (lua_isstring(L, -1)) {
      luaL_where(L, 1);
      lua_insert(L, -2);
      lua_concat(L, 2);
    }
    return kLuaRaiseError;
  }
  return count;
}

int CoroutineWrap(lua_State* L) {
  CoroutineCreate(L);
  lua_pushcclosure(L, GuardedLuaFunction<WrappedResume>, 1);
  return 1;
}

int CoroutineYield(lua_State* L) { return YieldLuaCoroutine(L, lua_gettop(L)); }

int CoroutineStatus(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co, 1, "coroutine expected");
  lua_pushstring(L, StatusName(L, co));
  return 1;
}

}  // namespace

lua_State* NewLuaCoroutine(lua_State* L, int cStackBytes) {
  lua_State* co = lua_newthread(L);
  if (cStackBytes < 0) return co;
  PushFiberTable(L);
  lua_pushvalue(L, -2);
  auto* record = new (lua_newuserdata(L, sizeof(TLuaFiber))) TLuaFiber();
  record->co = co;
  record->stackBytes = static_cast<std::size_t>(cStackBytes);
  if (luaL_newmetatable(L, kFiberMetaName)) {
    lua_pushcfunction(L, GuardedLuaFunction<CollectFiber>);
    lua_setfield(L, -2, "__gc");
    lua_pushliteral(L, "fiber");
    lua_setfield(L, -2, "__metatable");
  }
  lua_setmetatable(L, -2);
  lua_createtable(L, 1, 0);
  lua_pushvalue(L, -3);  // the coroutine
  lua_rawseti(L, -2, 1);
  lua_setfenv(L, -2);
  lua_pushvalue(L, -1);
  lua_xmove(L, co, 1);  // slot 1 of the coroutine's stack
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return co;
}

int ResumeLuaCoroutine(lua_State* co, int nargs) {
  TLuaFiber* record = FindFiber(co);
  if (record == nullptr) return lua_resume(co, nargs);
  if (record->state == TFiberState::kRunning || record->state == TFiberState::kDead) {
    lua_pushstring(co, record->state == TFiberState::kDead ? "cannot resume dead coroutine"
                                                           : "cannot resume non-suspended coroutine");
    return LUA_ERRRUN;
  }
  if (record->state == TFiberState::kFresh) {
    record->fiber = TFiber::Create(record->stackBytes, FiberBody, record);
    if (!record->fiber) {
      record->state = TFiberState::kDead;
      record->status = LUA_ERRMEM;
      lua_pushliteral(co, "not enough memory");
      return LUA_ERRMEM;
    }
  }
  Pin(co, record, true);
  record->transfer = nargs;
  record->state = TFiberState::kRunning;
  record->fiber->SwitchIn();
  Pin(co, record, false);
  if (record->state == TFiberState::kDead) {
    record->fiber.reset();  // off its stack now, so it can go
    // Only the body's results stay; the record lives on while the
    // coroutine's lookups need it.
    lua_remove(co, 1);
    return record->status;
  }
  return LUA_YIELD;
}

int GetLuaCoroutineYieldCount(lua_State* co) {
  TLuaFiber* record = FindFiber(co);
  if (record != nullptr && record->state == TFiberState::kParked) return record->transfer;
  return lua_gettop(co);
}

int GetLuaCoroutineStatus(lua_State* co) {
  TLuaFiber* record = FindFiber(co);
  if (record == nullptr) return lua_status(co);
  if (record->state == TFiberState::kParked) return LUA_YIELD;
  if (record->state == TFiberState::kDead) return record->status;
  return 0;
}

bool IsLuaCoroutineActive(lua_State* co) {
  if (TLuaFiber* record = FindFiber(co)) return record->state == TFiberState::kRunning;
  lua_Debug ar;
  return lua_status(co) == 0 && lua_getstack(co, 0, &ar) > 0;
}

int YieldLuaCoroutine(lua_State* L, int nresults) {
  if (const int held = TMutex::GetThreadHeldLockCount(); held > 0) {
    // Parked, the coroutine might never run again to give the lock back.
    LogFormat("ERROR: Lua yield refused while the thread holds %d engine lock level(s)", held);
    return PushLuaError(L, "attempt to yield while holding an engine lock");
  }
  TLuaFiber* record = FindFiber(L);
  if (record == nullptr) return LuaBindingDetail::kLuaYieldRequest - nresults;
  // Only the coroutine's own fiber may park it; a call made into it from
  // another stack would otherwise switch that stack away.
  if (record->state != TFiberState::kRunning || TFiber::Current() != record->fiber.get()) {
    return PushLuaError(L, "attempt to yield across metamethod/C-call boundary");
  }
  record->transfer = nresults;
  record->state = TFiberState::kParked;
  record->fiber->SwitchOut();
  return record->transfer;
}

void CloseLuaCoroutine(lua_State* co) {
  if (TLuaFiber* record = FindFiber(co)) UnwindParkedFiber(record);
}

void InstallFiberCoroutines(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"create", GuardedLuaFunction<CoroutineCreate>},
      {"resume", GuardedLuaFunction<CoroutineResume>},
      {"wrap", GuardedLuaFunction<CoroutineWrap>},
      {"yield", GuardedLuaFunction<CoroutineYield>},
      {"status", GuardedLuaFunction<CoroutineStatus>},
      {nullptr, nullptr},
  };
  GetLuaGlobal(L, "coroutine");
  if (lua_istable(L, -1)) {
    for (const luaL_Reg* entry = kFunctions; entry->name != nullptr; ++entry) {
      lua_pushcfunction(L, entry->func);
      lua_setfield(L, -2, entry->name);
    }
  }
  lua_pop(L, 1);
}

}  // namespace RE50
