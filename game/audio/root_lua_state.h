#pragma once

struct lua_State;

// The Lua state of the window manager's root script, on which the game binds
// its global functions; null, logged with the first function's name, before
// the engine has made one.
lua_State* RootLuaState(const char* forFunction);
