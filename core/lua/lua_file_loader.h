#pragma once
#include <cstddef>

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

// True when Lua would load the bytes as a precompiled chunk (it looks at the
// first byte only).
bool IsPrecompiledLuaChunk(const char* bytes, size_t length);

// Pushes the message every way of loading Lua gives for a precompiled chunk;
// name is the file, or what the chunk is called.
void PushPrecompiledRefusal(lua_State* L, const char* name);

// Replaces loadfile, dofile and require's Lua searcher with versions over the
// engine's file layer, and removes native modules: no package.loadlib, no C
// searchers, an empty package.cpath. Replaces loadstring and load too, so
// that no string makes a precompiled chunk either: a script could otherwise
// patch a string.dump and have Lua 5.1 run it unchecked.
void InstallEngineFileFunctions(lua_State* L);

}  // namespace RE50
