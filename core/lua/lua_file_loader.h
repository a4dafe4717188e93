#pragma once
#include "core/base/engine_string.h"

struct lua_State;

namespace RE50 {

// Lua's file access goes through here, so scripts are found wherever the
// engine finds files (virtual prefixes, packs).

// True when the engine's file layer can open the file for reading.
bool LuaFileExists(const TString& name);

// Loads a Lua source file as a chunk named "@" + name and pushes the function,
// or an error message with a Lua error code, as luaL_loadfile does. A first
// line starting with "#" is skipped. Precompiled chunks are refused: Lua 5.1
// runs bytecode unchecked, so only the engine's own compiled chunks are
// trusted, never bytes from a file.
int LoadLuaFile(lua_State* L, const char* name);

// Replaces loadfile, dofile and require's Lua searcher with versions over the
// engine's file layer, and removes native modules: no package.loadlib, no C
// searchers, an empty package.cpath.
void InstallEngineFileFunctions(lua_State* L);

}  // namespace RE50
