#pragma once

struct lua_State;

namespace RE50 {

// Coroutines that can yield from anywhere below them: inside pcall, dofile,
// require, metamethods and engine C functions. Stock Lua 5.1 refuses a yield
// once a C call sits between the coroutine's body and the yield; these
// coroutines run their body on a fiber of the main thread instead, so a yield
// just parks the fiber and switches back to the resumer, whatever lies on the
// C stack in between.
//
// A coroutine made with a negative C stack size is a plain Lua coroutine and
// goes through lua_resume/lua_yield; every function below works on both kinds,
// so callers need not care which they hold.

// Creates a coroutine of L, pushes it on L's stack and answers it. With
// cStackBytes >= 0 it runs on a fiber whose stack has at least that many bytes
// (and never less than the fiber minimum); negative makes a plain coroutine.
// A fiber coroutine's stack holds its record in slot 1 until its body ends:
// use the stack above it, never set its top below 1.
lua_State* NewLuaCoroutine(lua_State* L, int cStackBytes);

// Like lua_resume: the function (first run) or the values for the pending
// yield are the top nargs values of co, above the function on the first run.
// Answers 0 when the body returned (its results on co's stack), LUA_YIELD when
// it yielded (the yielded values on top of co), else an error code with the
// message on top of co. Resuming a running or dead coroutine answers
// LUA_ERRRUN with Lua's own message.
int ResumeLuaCoroutine(lua_State* co, int nargs);

// The number of values a parked coroutine yielded (lua_gettop for a plain one).
int GetLuaCoroutineYieldCount(lua_State* co);

// Like lua_status: LUA_YIELD while a coroutine is parked, the error code after
// it failed, else 0.
int GetLuaCoroutineStatus(lua_State* co);

// True while a coroutine's body is on the C stack: it runs, or it resumed
// another coroutine that runs. Such a coroutine must not be destroyed.
bool IsLuaCoroutineActive(lua_State* co);

// For engine C functions: `return YieldLuaCoroutine(L, n);` yields the top n
// values of L. The answer must reach Lua through the binding's wrapper (a
// bound function, or one registered as GuardedLuaFunction), which raises the
// refusals below, or makes a plain coroutine's lua_yield, once the caller's
// frame is gone. On a fiber coroutine the call returns once the coroutine is
// resumed, answering the number of values the resumer passed. A fiber
// coroutine only yields from its own fiber: a call made into a parked
// coroutine from elsewhere gets a Lua error instead. A yield while the thread
// holds an engine lock (TMutex) is refused with a log line and a Lua error:
// parked, the coroutine might never give the lock back. When a parked fiber
// coroutine is destroyed, its pending call does not return: the fiber's stack
// unwinds (see TFiber), so the caller's objects are destroyed properly.
int YieldLuaCoroutine(lua_State* L, int nresults);

// Unwinds a parked fiber coroutine now (every destructor on its C stack runs)
// and frees its stack; the coroutine is dead afterwards. A collected or
// closed coroutine gets the same at its end; this is for an owner that is
// done with one it still holds. Anything else is left as it is.
void CloseLuaCoroutine(lua_State* co);

// Replaces create, resume, wrap, yield and status of the state's `coroutine`
// table so that scripts' own coroutines are fiber coroutines too.
void InstallFiberCoroutines(lua_State* L);

}  // namespace RE50
